// Finding the volume of an ISO 9660 image: the descriptors in sectors 16 to 79, the Joliet root
// preferred over the primary one.
#pragma once

#include <cstdint>

#include "core/io.hpp"
#include "core/result.hpp"

namespace brosk {

struct IsoRoot {
  std::uint32_t sector = 0;
  std::uint32_t length = 0;
  bool joliet = false;
};

// Reads descriptors from sector 16 on, through `image` (seeking to each), until one lacks "CD001", the
// set terminator (type 255), or sector 79 has been read. The first primary descriptor (type 1) gives
// the primary root; a supplementary one (type 2) with a Joliet escape sequence (0x25 0x2F, then 0x40,
// 0x43 or 0x45) gives the Joliet root, a later one replacing an earlier one. Errors: the image's own
// (an image ending inside a descriptor is UnexpectedEof), or "ISO: no ISO 9660 volumes found (possibly
// UDF only)" when neither root was found.
IoResult<IsoRoot> find_iso_root(SeekReader& image);

}  // namespace brosk
