// Decompressors for the ZIP methods the reader knows, each a reader over the (decrypted) entry data.
#pragma once

#include <cstdint>
#include <memory>

#include "core/io.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

// Whether open_method_decoder knows the method.
bool zip_method_supported(std::uint16_t method);

// A reader of the decompressed bytes of `in` by `method` (stored, deflate, Deflate64, bzip2, LZMA with
// the ZIP LZMA header, zstd, xz). Reading fails with InvalidData when the data is damaged or ends early;
// errors of `in` pass through unchanged. Decoding stops at the end of the compressed stream. entry gives
// the declared uncompressed size (LZMA) and flags. Errors: UnsupportedMethod for any other method.
ZipResult<std::unique_ptr<Reader>> open_method_decoder(std::uint16_t method, std::unique_ptr<Reader> in,
                                                       const ZipEntry& entry);

}  // namespace brosk
