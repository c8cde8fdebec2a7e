// Little-endian field access for the reader's own parsing (internal to src/zipread).
#pragma once

#include <cstdint>
#include <span>

#include "core/io.hpp"

namespace brosk::zipbytes {

inline std::uint16_t get16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
inline std::uint64_t get64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(get32(b, at)) | (static_cast<std::uint64_t>(get32(b, at + 4)) << 32);
}

// One read of the inner reader, retried while it reports Interrupted.
inline IoResult<std::size_t> read_some(Reader& reader, std::span<std::uint8_t> buf) {
  for (;;) {
    auto n = reader.read(buf);
    if (n || n.error().kind() != IoErrorKind::Interrupted) return n;
  }
}

}  // namespace brosk::zipbytes
