// The ZIP compression methods: each method number mapped to its decoder in src/codecs, over the
// (decrypted) entry data.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/step_decoder.hpp"
#include "core/io.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

// Whether open_method_decoder knows the method.
bool zip_method_supported(std::uint16_t method);

// A reader of the decompressed bytes of `in` by `method` (stored, deflate, Deflate64, bzip2, LZMA with
// the ZIP LZMA header, zstd, xz, PPMd variant I). Errors of `in` pass through unchanged; the decoders'
// own are InvalidData for damaged data and UnexpectedEof for data that end early (the entry's end
// check makes those InvalidData too). Decoding stops at the end of the compressed stream. entry gives
// the declared uncompressed size (LZMA; PPMd decodes exactly that many bytes). A deflated entry is
// decoded with `inflater` when one is given (it is reset first and must outlive the reader), else with
// zlib. Errors: UnsupportedMethod for any other method, InvalidArchive for a bad LZMA header; a PPMd
// header that names an order, restore method or model it cannot use fails the first read (Unsupported).
ZipResult<std::unique_ptr<Reader>> open_method_decoder(std::uint16_t method, std::unique_ptr<Reader> in,
                                                       const ZipEntry& entry, StepDecoder* inflater = nullptr);

}  // namespace brosk
