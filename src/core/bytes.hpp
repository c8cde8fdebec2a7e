// Fixed-width integers in byte buffers (little-endian, and the odd big-endian field): the one place where
// they are loaded and stored.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace brosk {

namespace bytes_detail {

template <class T>
inline T load_le(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

template <class T>
inline void store_le(std::uint8_t* p, T v) {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, sizeof v);
}

}  // namespace bytes_detail

// The value of the 2, 4 or 8 bytes at p, least significant first. p must hold that many bytes.
inline std::uint16_t load_le16(const std::uint8_t* p) { return bytes_detail::load_le<std::uint16_t>(p); }
inline std::uint32_t load_le32(const std::uint8_t* p) { return bytes_detail::load_le<std::uint32_t>(p); }
inline std::uint64_t load_le64(const std::uint8_t* p) { return bytes_detail::load_le<std::uint64_t>(p); }

// The value of the 4 bytes at p, most significant first (the few fields stored that way).
inline std::uint32_t load_be32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
  return v;
}

// The same at offset `at` of a buffer; the field must lie inside it (callers check lengths first).
inline std::uint16_t load_le16(std::span<const std::uint8_t> b, std::size_t at) { return load_le16(b.data() + at); }
inline std::uint32_t load_le32(std::span<const std::uint8_t> b, std::size_t at) { return load_le32(b.data() + at); }
inline std::uint64_t load_le64(std::span<const std::uint8_t> b, std::size_t at) { return load_le64(b.data() + at); }

// Writes v into the 2, 4 or 8 bytes at p, least significant first.
inline void store_le16(std::uint8_t* p, std::uint16_t v) { bytes_detail::store_le(p, v); }
inline void store_le32(std::uint8_t* p, std::uint32_t v) { bytes_detail::store_le(p, v); }
inline void store_le64(std::uint8_t* p, std::uint64_t v) { bytes_detail::store_le(p, v); }

// Appends the low `count` bytes of v (1 to 8), least significant first.
inline void append_le(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace brosk
