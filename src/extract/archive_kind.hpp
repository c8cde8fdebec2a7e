// What an input file is: the archive kind (the single-stream compression of TAR archives and compressed
// files is a StreamKind).
#pragma once

#include <cstdint>

#include "codecs/stream_kind.hpp"

namespace brosk {

enum class ArchiveKind : std::uint8_t {
  SevenZip = 0,
  Rar = 1,
  Tar = 2,         // plain, or compressed with a StreamKind
  Compressed = 3,  // a single compressed file, with a StreamKind
  Cab = 4,
  Lzh = 5,
  Iso = 6,
  Arj = 7,
  Klna = 8,
  Zip = 9,
  Unknown = 11,
};

}  // namespace brosk
