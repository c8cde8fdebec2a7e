// The fields of one 512-byte TAR header block: numbers (octal or base-256), the checksum, the name with
// the ustar prefix, the GNU sparse extension flag. Pure functions over the block's bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace brosk::tar {

inline constexpr std::size_t block_size = 512;
using Block = std::array<std::uint8_t, block_size>;

// Field offsets and lengths within a header block.
struct Field {
  std::size_t offset;
  std::size_t length;
};
inline constexpr Field name_field{0, 100};
inline constexpr Field size_field{124, 12};
inline constexpr Field mtime_field{136, 12};
inline constexpr Field checksum_field{148, 8};
inline constexpr std::size_t type_offset = 156;
inline constexpr Field prefix_field{345, 155};
inline constexpr std::size_t gnu_is_extended_offset = 482;     // in an old GNU sparse header
inline constexpr std::size_t sparse_ext_is_extended_offset = 504;  // in each sparse extension block

inline std::span<const std::uint8_t> field(const Block& block, Field f) {
  return std::span<const std::uint8_t>(block).subspan(f.offset, f.length);
}

bool is_zero_block(const Block& block);

// Whether the stored checksum equals the sum of the block's bytes with the checksum field counted as
// spaces, taking the bytes as unsigned or, as some old writers did, as signed.
bool checksum_matches(const Block& block);

// An octal field, which ends at its first NUL: digits with optional spaces before and after them.
// Nothing when there is no digit or anything else is in the field.
std::optional<std::uint64_t> parse_octal(std::span<const std::uint8_t> field);

// The size field: octal, or base-256 (first byte 0x80) when it fits in 64 bits; a blank field (nothing
// but spaces before its first NUL) is 0. Nothing for a negative base-256 value, one that does not fit, or a malformed octal one.
std::optional<std::uint64_t> parse_size(std::span<const std::uint8_t> field);

// The mtime field: with the first byte's high bit set, the last 8 bytes as a big-endian number; else
// octal. Nothing when the octal form does not parse.
std::optional<std::uint64_t> parse_mtime(std::span<const std::uint8_t> field);

// The name field, preceded by the prefix field and "/" when the block has the POSIX ustar magic
// ("ustar" NUL, version "00") and a non-empty prefix. Each field ends at its first NUL.
std::string header_name(const Block& block);

}  // namespace brosk::tar
