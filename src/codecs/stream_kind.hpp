// The single-stream compression of a file or of a TAR archive.
#pragma once

#include <cstdint>

namespace brosk {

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
