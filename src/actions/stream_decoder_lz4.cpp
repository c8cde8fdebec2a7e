// LZ4 frames, with their header, block and content checksums; consecutive frames decode as one stream.
#include <lz4frame.h>

#include <string>

#include "actions/stream_decoder_base.hpp"

namespace brosk {
namespace {

constexpr std::size_t kLz4Input = 65536;

class Lz4Decoder final : public StreamDecoder {
 public:
  explicit Lz4Decoder(DecoderSource source) : StreamDecoder(std::move(source), kLz4Input) {
    // A null context marks the failed creation; the first read reports it, and the destructor then
    // has nothing to free.
    if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx_, LZ4F_VERSION))) ctx_ = nullptr;
  }
  ~Lz4Decoder() override {
    if (ctx_ != nullptr) LZ4F_freeDecompressionContext(ctx_);
  }
  Lz4Decoder(const Lz4Decoder&) = delete;
  Lz4Decoder& operator=(const Lz4Decoder&) = delete;

 protected:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    if (ctx_ == nullptr) return io_fail(IoErrorKind::Other, "lz4: cannot create a decompression context");
    for (;;) {
      auto more = input_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      // The input ended right after a complete frame: the end of the stream.
      if (!*more && frame_complete_) return 0;
      const auto in = *more ? input_.pending() : std::span<const std::uint8_t>();
      std::size_t in_size = in.size();
      std::size_t out_size = buf.size();
      // Both sizes go in as capacities and come back as the bytes written and the bytes taken. A
      // result of 0 means a frame was completed; other values that are not errors mean more is
      // expected.
      const std::size_t hint = LZ4F_decompress(ctx_, buf.data(), &out_size, in.data(), &in_size, nullptr);
      if (LZ4F_isError(hint)) return std::unexpected(stream_corrupt("lz4", LZ4F_getErrorName(hint)));
      input_.consume(in_size);
      // Starts false and turns false again once a further frame begins, so an empty source or a
      // cut second frame does not pass for a regular end.
      frame_complete_ = hint == 0;
      // A call may take only header or checksum bytes and produce nothing; the loop then
      // continues, since returning 0 would signal the end.
      if (out_size > 0) return out_size;
      if (!*more) return std::unexpected(stream_ended_early("lz4"));
    }
  }

 private:
  LZ4F_dctx* ctx_ = nullptr;
  bool frame_complete_ = false;
};

}  // namespace

std::unique_ptr<Reader> make_lz4_decoder(DecoderSource source) {
  return std::make_unique<Lz4Decoder>(std::move(source));
}

}  // namespace brosk
