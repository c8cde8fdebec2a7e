// zstd: the library's streaming decoder, fed in chunks of the input size it recommends. Consecutive
// frames (and skippable frames) decode as one stream.
#include <zstd.h>
#include <zstd_errors.h>

#include <string>

#include "actions/stream_decoder_base.hpp"

namespace brosk {
namespace {

IoError zstd_error(std::size_t code) {
  const auto error = ZSTD_getErrorCode(code);
  if (error == ZSTD_error_memory_allocation) return IoError(IoErrorKind::Other, "zstd: out of memory");
  if (error == ZSTD_error_frameParameter_windowTooLarge)
    return IoError(IoErrorKind::Unsupported, std::string("zstd: ") + ZSTD_getErrorName(code));
  return stream_corrupt("zstd", ZSTD_getErrorName(code));
}

class ZstdDecoder final : public StreamDecoder {
 public:
  ZstdDecoder(DecoderSource source, ZSTD_DStream* stream)
      : StreamDecoder(std::move(source), ZSTD_DStreamInSize()), stream_(stream) {}
  ~ZstdDecoder() override { ZSTD_freeDStream(stream_); }
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;

 protected:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    for (;;) {
      auto more = input_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      // The input ended right after a complete frame: the end of the stream.
      if (!*more && frame_complete_) return 0;
      const auto in = *more ? input_.pending() : std::span<const std::uint8_t>();
      ZSTD_inBuffer input{in.data(), in.size(), 0};
      ZSTD_outBuffer output{buf.data(), buf.size(), 0};
      // At the end of the input the call still runs once more: the decoder may hold decoded bytes.
      const std::size_t hint = ZSTD_decompressStream(stream_, &output, &input);
      if (ZSTD_isError(hint)) return std::unexpected(zstd_error(hint));
      input_.consume(input.pos);
      frame_complete_ = hint == 0;
      if (output.pos > 0) return output.pos;
      if (!*more) return std::unexpected(stream_ended_early("zstd"));
    }
  }

 private:
  ZSTD_DStream* stream_;
  bool frame_complete_ = false;
};

}  // namespace

IoResult<std::unique_ptr<Reader>> make_zstd_decoder(DecoderSource source) {
  ZSTD_DStream* stream = ZSTD_createDStream();
  if (stream == nullptr) return io_fail(IoErrorKind::Other, "zstd: cannot create a decompression context");
  // Frames made with long-distance windows are accepted up to the largest window the format allows
  // here (2 GiB); the library's default stops at 128 MiB.
  const ZSTD_bounds bounds = ZSTD_dParam_getBounds(ZSTD_d_windowLogMax);
  if (!ZSTD_isError(bounds.error)) ZSTD_DCtx_setParameter(stream, ZSTD_d_windowLogMax, bounds.upperBound);
  return std::unique_ptr<Reader>(std::make_unique<ZstdDecoder>(std::move(source), stream));
}

}  // namespace brosk
