// Raw decoders: each decodes one compressed stream (or, where its format says so, consecutive members)
// from a source and ends where the stream ends, whatever follows. These are what ZIP methods, 7z coders
// and CAB blocks use; the file-stream decoders of stream_decoder.hpp are built on them.
//
// Every reader returned: errors of the source pass through unchanged (a cancellation stays
// recognisable); data that end inside the stream are UnexpectedEof "<format>: compressed data ended
// before the end of the stream"; damaged data are InvalidData "<format>: <the library's text>"; a
// failure is returned again by every later read. Not safe for concurrent use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "codecs/decoder_source.hpp"
#include "codecs/inflate.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {

// Raw DEFLATE (no wrapper) with the backend's decoder, up to the end of its final block.
std::unique_ptr<Reader> open_inflate_decoder(DecoderSource source, InflateBackend backend = InflateBackend::Zlib);
// The same with an inflater the caller keeps (it is reset here) and an input buffer of the given size.
std::unique_ptr<Reader> open_inflate_decoder(DecoderSource source, StepDecoder& inflater, std::size_t input_capacity);

// Deflate64 (a 64 KiB window, length code 285 with 16 extra bits, distance codes 30 and 31); damaged or
// truncated data are InvalidData.
std::unique_ptr<Reader> open_deflate64_decoder(DecoderSource source);

// The size of the reads the decoders below draw their compressed bytes in, unless told otherwise.
inline constexpr std::size_t default_decoder_input = 65536;

// bzip2's default read: the input buffer of bzip2's own tools, as the decoder works in large blocks anyway.
inline constexpr std::size_t bzip2_decoder_input = 8192;

// bzip2: one stream, or with Members every stream until the input ends (as parallel compressors write).
std::unique_ptr<Reader> open_bzip2_decoder(DecoderSource source, Framing framing = Framing::Single,
                                           std::size_t input_capacity = bzip2_decoder_input);

struct XzOptions {
  bool concatenated = false;  // streams (and stream padding) one after another until the input ends
  std::uint64_t memory_limit = UINT64_MAX;
  std::size_t input_capacity = default_decoder_input;  // compressed bytes drawn from the source per read
};
// xz streams with their block checks.
std::unique_ptr<Reader> open_xz_decoder(DecoderSource source, const XzOptions& options = {});

// lzip members (CRC32 and size checks) until the input ends; data after the last member are allowed.
std::unique_ptr<Reader> open_lzip_decoder(DecoderSource source, std::size_t input_capacity = default_decoder_input);

// Raw LZMA (the first generation) with the settings a container's header gives.
struct Lzma1Options {
  unsigned lc = 3, lp = 0, pb = 2;             // literal context, literal position and position bits
  std::uint32_t dictionary_size = 1u << 20;
  std::optional<std::uint64_t> unpacked_size{};  // known: the stream ends there (an end mark is allowed too)
  const char* format = "lzma";                   // the name in messages
};
// Unsupported when lc + lp is above 4 (or for settings liblzma refuses), found at creation.
IoResult<std::unique_ptr<Reader>> open_lzma1_decoder(DecoderSource source, const Lzma1Options& options);

// zstd frames until the input ends; large_windows accepts windows up to the format's 2 GiB (else the
// library's 128 MiB). Windows above the limit are Unsupported. Without an input size it draws the
// library's recommended one.
std::unique_ptr<Reader> open_zstd_decoder(DecoderSource source, bool large_windows = true,
                                          std::optional<std::size_t> input_capacity = std::nullopt);

// LZ4 frames (with their checksums) until the input ends.
std::unique_ptr<Reader> open_lz4_frame_decoder(DecoderSource source,
                                               std::size_t input_capacity = default_decoder_input);

}  // namespace brosk
