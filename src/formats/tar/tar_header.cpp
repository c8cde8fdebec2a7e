#include "formats/tar/tar_header.hpp"

#include <algorithm>
#include <cstring>

namespace brosk::tar {
namespace {

std::string until_nul(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

bool has_posix_magic(const Block& block) {
  return std::memcmp(block.data() + 257, "ustar\0" "00", 8) == 0;
}

}  // namespace

bool is_zero_block(const Block& block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0; });
}

bool checksum_matches(const Block& block) {
  const auto stored = parse_octal(field(block, checksum_field));
  if (!stored) return false;
  std::uint64_t unsigned_sum = 0;
  std::int64_t signed_sum = 0;
  for (std::size_t i = 0; i < block_size; ++i) {
    const bool in_field = i >= checksum_field.offset && i < checksum_field.offset + checksum_field.length;
    const std::uint8_t b = in_field ? std::uint8_t{' '} : block[i];
    unsigned_sum += b;
    signed_sum += static_cast<std::int8_t>(b);
  }
  return *stored == unsigned_sum || (signed_sum >= 0 && *stored == static_cast<std::uint64_t>(signed_sum));
}

std::optional<std::uint64_t> parse_octal(std::span<const std::uint8_t> field) {
  field = field.first(static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin()));
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  const std::size_t digits_begin = i;
  std::uint64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '7'; ++i) {
    // A 12-byte field holds at most 36 bits, so the value never overflows.
    value = value * 8 + (field[i] - '0');
  }
  if (i == digits_begin) return std::nullopt;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i != field.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parse_size(std::span<const std::uint8_t> field) {
  if (field.empty()) return std::nullopt;
  if ((field[0] & 0x80) != 0) {
    // Base-256: the first byte's low seven bits and the bytes before the last eight must all be zero
    // for a value that fits in 64 bits; 0xFF marks a negative number.
    if (field[0] != 0x80) return std::nullopt;
    const std::size_t low = field.size() >= 8 ? field.size() - 8 : 1;
    if (!std::all_of(field.begin() + 1, field.begin() + static_cast<std::ptrdiff_t>(low),
                     [](std::uint8_t b) { return b == 0; }))
      return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = low; i < field.size(); ++i) value = value << 8 | field[i];
    return value;
  }
  // Writers that leave the size blank (or end it at once with a NUL) mean no data.
  const auto end = std::find(field.begin(), field.end(), 0);
  if (std::all_of(field.begin(), end, [](std::uint8_t b) { return b == ' '; })) return 0;
  return parse_octal(field);
}

std::optional<std::uint64_t> parse_mtime(std::span<const std::uint8_t> field) {
  if (field.size() >= 8 && (field[0] & 0x80) != 0) {
    std::uint64_t value = 0;
    for (std::size_t i = field.size() - 8; i < field.size(); ++i) value = value << 8 | field[i];
    return value;
  }
  return parse_octal(field);
}

std::string header_name(const Block& block) {
  std::string name = until_nul(field(block, name_field));
  if (!has_posix_magic(block)) return name;
  std::string prefix = until_nul(field(block, prefix_field));
  if (prefix.empty()) return name;
  prefix += '/';
  prefix += name;
  return prefix;
}

}  // namespace brosk::tar
