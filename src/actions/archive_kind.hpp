// What an input file is: the archive kind, and the single-stream compression of TAR archives and
// compressed files.
#pragma once

#include <cstdint>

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

enum class StreamKind : std::uint8_t {
  Gzip = 0,
  Bzip2 = 1,
  Xz = 2,
  Lzma = 3,  // raw LZMA with the 13-byte header of .lzma files
  Lzip = 4,
  Zstd = 5,
  Lz4 = 6,
  None = 0xFF,
};

}  // namespace brosk
