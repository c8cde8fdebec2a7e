// LZ4 frames through liblz4, with their header, block and content checksums.
#include <lz4frame.h>

#include "codecs/library_decoders.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {
namespace {

class Lz4Step final : public StepDecoder {
 public:
  Lz4Step() {
    // A null ctx_ records the failure; decode() reports it, while reset() and the destructor skip
    // the library call.
    if (LZ4F_isError(LZ4F_createDecompressionContext(&ctx_, LZ4F_VERSION))) ctx_ = nullptr;
  }
  ~Lz4Step() override {
    if (ctx_ != nullptr) LZ4F_freeDecompressionContext(ctx_);
  }
  Lz4Step(const Lz4Step&) = delete;
  Lz4Step& operator=(const Lz4Step&) = delete;

  IoResult<void> reset() override {
    if (ctx_ != nullptr) LZ4F_resetDecompressionContext(ctx_);
    return {};
  }

  // No finished flag is kept: after a frame's end liblz4 takes the next input as the start of a
  // new frame.
  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    if (ctx_ == nullptr) return io_fail(IoErrorKind::Other, "lz4: cannot create a decompression context");
    // Both sizes go in as capacities and come back as the bytes consumed and produced.
    std::size_t in_size = in.size();
    std::size_t out_size = out.size();
    const std::size_t hint = LZ4F_decompress(ctx_, out.data(), &out_size, in.data(), &in_size, nullptr);
    if (LZ4F_isError(hint)) return std::unexpected(stream_corrupt("lz4", LZ4F_getErrorName(hint)));
    // A hint above 0 is liblz4's suggested size for the next input; 0 means that the frame is
    // complete.
    return DecodeStep{.consumed = in_size, .produced = out_size, .finished = hint == 0};
  }

 private:
  LZ4F_dctx* ctx_ = nullptr;
};

}  // namespace

std::unique_ptr<StepDecoder> make_lz4_step() { return std::make_unique<Lz4Step>(); }

}  // namespace brosk
