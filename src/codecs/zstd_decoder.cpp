// zstd through libzstd's streaming decoder. Consecutive frames (and skippable frames) decode as one
// stream.
#include <zstd.h>
#include <zstd_errors.h>

#include <string>

#include "codecs/library_decoders.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {
namespace {

// Expects a code for which ZSTD_isError holds. A window above the limit is kept apart from damage
// because such a frame may be valid and merely refused by the setting.
IoError zstd_error(std::size_t code) {
  const auto error = ZSTD_getErrorCode(code);
  if (error == ZSTD_error_memory_allocation) return IoError(IoErrorKind::Other, "zstd: out of memory");
  if (error == ZSTD_error_frameParameter_windowTooLarge)
    return IoError(IoErrorKind::Unsupported, std::string("zstd: ") + ZSTD_getErrorName(code));
  return stream_corrupt("zstd", ZSTD_getErrorName(code));
}

// Owns the stream and frees it once, hence no copying.
class ZstdStep final : public StepDecoder {
 public:
  explicit ZstdStep(ZSTD_DStream* stream) : stream_(stream) {}
  ~ZstdStep() override { ZSTD_freeDStream(stream_); }
  ZstdStep(const ZstdStep&) = delete;
  ZstdStep& operator=(const ZstdStep&) = delete;

  IoResult<void> reset() override {
    // Resets the session only, so the window limit set in make_zstd_step holds for later frames
    // too.
    if (ZSTD_isError(ZSTD_DCtx_reset(stream_, ZSTD_reset_session_only)))
      return io_fail(IoErrorKind::Other, "zstd: cannot reset the decoder");
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    // Both positions start at 0 in each call, so afterwards they are the counts for this step
    // alone.
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    ZSTD_outBuffer output{out.data(), out.size(), 0};
    // Called at the end of the input too: the decoder may still hold decoded bytes.
    const std::size_t hint = ZSTD_decompressStream(stream_, &output, &input);
    if (ZSTD_isError(hint)) return std::unexpected(zstd_error(hint));
    // A hint of 0 means the frame is fully decoded and flushed; any other value only suggests the
    // next input size and is not used. A skippable frame finishes with nothing produced, and
    // StepReader goes on to the next frame.
    return DecodeStep{.consumed = input.pos, .produced = output.pos, .finished = hint == 0};
  }

 private:
  ZSTD_DStream* stream_;
};

// Reports that no context could be made, from its first step on.
class ZstdUnavailable final : public StepDecoder {
 public:
  // Succeeds so that the caller meets the more exact error from decode().
  IoResult<void> reset() override { return {}; }
  IoResult<DecodeStep> decode(std::span<const std::uint8_t>, std::span<std::uint8_t>, bool) override {
    return io_fail(IoErrorKind::Other, "zstd: cannot create a decompression context");
  }
};

}  // namespace

std::unique_ptr<StepDecoder> make_zstd_step(bool large_windows) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) return std::make_unique<ZstdUnavailable>();
  if (large_windows) {
    const ZSTD_bounds bounds = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
    // The limit is a base-2 logarithm: 27 stands for 128 MiB and 31 for 2 GiB. If the bounds
    // cannot be had, the library's default stays.
    if (!ZSTD_isError(bounds.error)) ZSTD_DCtx_setParameter(stream, ZSTD_d_windowLogMax, bounds.upperBound);
  }
  return std::make_unique<ZstdStep>(stream);
}

}  // namespace brosk
