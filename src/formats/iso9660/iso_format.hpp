// The pieces of an ISO 9660 image that the reader's parts share: the sector size, extents and the one
// error form ("ISO: …"). Both-byte-order numbers are read through their little-endian half.
#pragma once

#include <cstdint>

#include "core/io_error.hpp"
#include "locales/localized.hpp"

namespace brosk {

inline constexpr std::uint64_t iso_sector_size = 2048;

// A run of sectors holding (part of) a file's data or a directory's records.
struct IsoExtent {
  std::uint32_t sector = 0;
  std::uint32_t length = 0;  // bytes
  bool operator==(const IsoExtent&) const = default;
};

// InvalidData "ISO: <text in the interface language>".
IoError iso_error(TextPair text);

}  // namespace brosk
