/*
 * Turns a list of code lengths into a lookup table that resolves a code in one or two reads. Codes
 * are numbered canonically, then each one's entry is copied into every slot whose index begins
 * with that code. Codes longer than the root index go through a link entry to a second-level table
 * appended to the same vector.
 */
#include "codecs/prefix_code.hpp"

#include <algorithm>
#include <array>

namespace brosk {

void PrefixCode::set_single(std::uint16_t symbol) {
  // Length 0 in each slot makes decode skip no bits.
  table_.assign(std::size_t{1} << root_bits_, (std::uint32_t{symbol} << 16) | valid_flag);
}

bool PrefixCode::build(std::span<const std::uint8_t> lengths) {
  table_.assign(std::size_t{1} << root_bits_, 0);
  std::array<std::uint32_t, max_length + 1> count{};
  unsigned longest = 0;
  for (const std::uint8_t len : lengths) {
    if (len > max_length) return false;
    ++count[len];
    longest = std::max<unsigned>(longest, len);
  }
  // Over-subscribed lengths describe no prefix code.
  std::int64_t left = 1;
  for (unsigned len = 1; len <= max_length; ++len) {
    // Lengths 1, 1, 2 give 2 - 2 = 0, then 0 - 1 = -1, and are refused.
    left = left * 2 - count[len];
    if (left < 0) {
      std::fill(table_.begin(), table_.end(), 0);
      return false;
    }
  }
  std::array<std::uint32_t, max_length + 2> next{};
  // Lengths 1, 2, 2 give next[2] = (0 + 1) << 1 = 2, hence codes 0, 10 and 11.
  for (unsigned len = 1; len <= max_length; ++len) next[len + 1] = (next[len] + count[len]) << 1;

  const unsigned sub_bits = longest > root_bits_ ? longest - root_bits_ : 0;
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const unsigned len = lengths[symbol];
    if (len == 0) continue;
    const std::uint32_t code = next[len]++;
    const std::uint32_t entry = (static_cast<std::uint32_t>(symbol) << 16) | valid_flag | len;
    if (len <= root_bits_) {
      // With 8 root bits, code 101 fills the 32 slots from 160.
      const std::uint32_t first = code << (root_bits_ - len);
      std::fill_n(table_.begin() + first, std::size_t{1} << (root_bits_ - len), entry);
      continue;
    }
    const std::uint32_t prefix = code >> (len - root_bits_);
    if (!(table_[prefix] & link_flag)) {
      // The offset is the size before the resize below.
      table_[prefix] = (static_cast<std::uint32_t>(table_.size()) << 16) | link_flag | sub_bits;
      table_.resize(table_.size() + (std::size_t{1} << sub_bits), 0);
    }
    const std::uint32_t base = table_[prefix] >> 16;
    const std::uint32_t rest = code & ((1u << (len - root_bits_)) - 1);
    const std::uint32_t first = base + (rest << (longest - len));
    std::fill_n(table_.begin() + first, std::size_t{1} << (longest - len), entry);
  }
  return true;
}

}  // namespace brosk
