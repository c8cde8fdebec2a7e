/*
 * Builds and reads canonical Huffman tables on codes left-aligned in 16 bits. build sorts the
 * symbols by code and fills a table for short codes; decode_slow searches the per-length limits
 * for longer ones.
 */
#include "formats/rar/rar_huffman.hpp"

namespace brosk::rar {

void HuffmanTable::build(std::span<const std::uint8_t> lengths) {
  std::array<unsigned, max_bits + 1> per_length{};
  count_ = static_cast<unsigned>(lengths.size());
  for (std::uint8_t l : lengths) per_length[l & 0xF]++;
  // Unused symbols must not count, or first_[1] would start past the real codes.
  per_length[0] = 0;

  std::uint32_t upper = 0;
  limit_[0] = 0;
  first_[0] = 0;
  for (unsigned l = 1; l <= max_bits; ++l) {
    upper += per_length[l] << (16 - l);
    limit_[l] = upper;
    first_[l] = first_[l - 1] + per_length[l - 1];
  }

  std::array<std::uint32_t, max_bits + 1> next = first_;
  symbols_.fill(0);
  for (unsigned s = 0; s < lengths.size(); ++s)
    if (const unsigned l = lengths[s] & 0xF; l != 0) symbols_[next[l]++] = static_cast<std::uint16_t>(s);

  unsigned l = 1;
  for (std::uint32_t code = 0; code < (1u << quick_bits); ++code) {
    // Fields rise with code, so l only grows and is not reset.
    const std::uint32_t field = code << (16 - quick_bits);
    while (l < quick_bits && field >= limit_[l]) ++l;
    // For lengths 1, 2, 2, field 0xC000 has l = 2 and limit_[1] = 0x8000, so pos = 1 + 1 = 2.
    const std::uint32_t pos = first_[l] + ((field - limit_[l - 1]) >> (16 - l));
    const unsigned symbol = pos < count_ ? symbols_[pos] : 0;
    quick_[code] = static_cast<std::uint16_t>(symbol << 4 | l);
  }
}

unsigned HuffmanTable::decode_slow(BitInput& in, std::uint32_t field) const {
  // decode comes here only for fields at or above limit_[quick_bits], so shorter lengths are ruled
  // out.
  unsigned l = quick_bits + 1;
  while (l < max_bits && field >= limit_[l]) ++l;
  in.skip(l);
  const std::uint32_t pos = first_[l] + ((field - limit_[l - 1]) >> (16 - l));
  return pos < count_ ? symbols_[pos] : 0;
}

}  // namespace brosk::rar
