/*
 * Pairs each compressed format with a step decoder and wraps the two in a StepReader that takes
 * over the source; Deflate64 has a reader class of its own. The option fields carry the name, the
 * input buffer size and how consecutive frames are treated. Only the raw LZMA1 opener returns an
 * IoResult, because its parameters come from the caller and can be refused before any data is
 * read.
 */
#include "codecs/raw_decoders.hpp"

#include <zstd.h>

#include <array>
#include <string>

#include "codecs/deflate64.hpp"
#include "codecs/library_decoders.hpp"

namespace brosk {

std::unique_ptr<Reader> open_inflate_decoder(DecoderSource source, InflateBackend backend) {
  return std::make_unique<StepReader>(std::move(source), make_inflater(backend), StepReaderOptions{.name = "deflate"});
}

// The inflater is passed by reference and stays the caller's, so it has to live as long as the
// reader that uses it.
std::unique_ptr<Reader> open_inflate_decoder(DecoderSource source, StepDecoder& inflater, std::size_t input_capacity) {
  return std::make_unique<StepReader>(std::move(source), inflater,
                                      StepReaderOptions{.name = "deflate", .input_capacity = input_capacity});
}

std::unique_ptr<Reader> open_deflate64_decoder(DecoderSource source) {
  return std::make_unique<Deflate64Reader>(std::move(source));
}

std::unique_ptr<Reader> open_bzip2_decoder(DecoderSource source, Framing framing, std::size_t input_capacity) {
  return std::make_unique<StepReader>(
      std::move(source), make_bzip2_step(),
      StepReaderOptions{.name = "bzip2", .input_capacity = input_capacity, .framing = framing});
}

std::unique_ptr<Reader> open_xz_decoder(DecoderSource source, const XzOptions& options) {
  auto step = make_lzma_step("xz", [&](lzma_stream& stream) {
    // With LZMA_CONCATENATED liblzma carries on into the next stream after one ends; with 0 it
    // stops after the first.
    return lzma_stream_decoder(&stream, options.memory_limit, options.concatenated ? LZMA_CONCATENATED : 0);
  });
  return std::make_unique<StepReader>(std::move(source), std::move(step),
                                      StepReaderOptions{.name = "xz", .input_capacity = options.input_capacity});
}

std::unique_ptr<Reader> open_lzip_decoder(DecoderSource source, std::size_t input_capacity) {
  auto step = make_lzma_step("lzip", [](lzma_stream& stream) {
    // UINT64_MAX means no memory limit, and the flag lets a file of several members decode as one
    // output.
    return lzma_lzip_decoder(&stream, UINT64_MAX, LZMA_CONCATENATED);
  });
  return std::make_unique<StepReader>(std::move(source), std::move(step),
                                      StepReaderOptions{.name = "lzip", .input_capacity = input_capacity});
}

IoResult<std::unique_ptr<Reader>> open_lzma1_decoder(DecoderSource source, const Lzma1Options& options) {
  // The limit is on the sum: lc 3 with lp 1 passes, lc 4 with lp 1 does not. pb is not checked
  // here; liblzma judges it during setup.
  if (options.lc + options.lp > LZMA_LCLP_MAX)
    return io_fail(IoErrorKind::Unsupported,
                   std::string(options.format) + ": literal context and position bits above 4 are not supported");
  lzma_options_lzma lzma{};
  lzma.dict_size = options.dictionary_size;
  lzma.lc = options.lc;
  lzma.lp = options.lp;
  lzma.pb = options.pb;
  // Accepts an end marker even when the size is known. When it is unknown, the marker is what ends
  // the data.
  lzma.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  const std::uint64_t size = options.unpacked_size.value_or(UINT64_MAX);
  // liblzma takes the size as two halves: 5 GiB becomes low 0x40000000 and high 1. An absent size
  // sets all bits in both, which liblzma reads as unknown.
  lzma.ext_size_low = static_cast<std::uint32_t>(size);
  lzma.ext_size_high = static_cast<std::uint32_t>(size >> 32);
  const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1EXT, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}}};
  lzma_ret setup = LZMA_OK;
  auto step = make_lzma_step(options.format, [&](lzma_stream& stream) {
    // The result is kept in a local so that the exact liblzma code can be reported below. This
    // relies on make_lzma_step running the callable before it returns.
    setup = lzma_raw_decoder(&stream, filters.data());
    return setup;
  });
  if (setup != LZMA_OK) return std::unexpected(lzma_error(options.format, setup));
  return std::unique_ptr<Reader>(
      std::make_unique<StepReader>(std::move(source), std::move(step), StepReaderOptions{.name = options.format}));
}

std::unique_ptr<Reader> open_zstd_decoder(DecoderSource source, bool large_windows,
                                          std::optional<std::size_t> input_capacity) {
  // An absent capacity falls back to the input size zstd recommends, while an explicit value, even
  // 0, is passed on as given. Framing is fixed to Members here, whereas the bzip2 opener leaves it
  // to the caller.
  return std::make_unique<StepReader>(std::move(source), make_zstd_step(large_windows),
                                      StepReaderOptions{.name = "zstd",
                                                        .input_capacity = input_capacity.value_or(ZSTD_DStreamInSize()),
                                                        .framing = Framing::Members});
}

std::unique_ptr<Reader> open_lz4_frame_decoder(DecoderSource source, std::size_t input_capacity) {
  return std::make_unique<StepReader>(
      std::move(source), make_lz4_step(),
      StepReaderOptions{.name = "lz4", .input_capacity = input_capacity, .framing = Framing::Members});
}

}  // namespace brosk
