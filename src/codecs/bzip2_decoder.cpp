// bzip2 through libbz2.
#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "codecs/library_decoders.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {
namespace {

// Runs one bzip2 stream at a time through a bz_stream. running_ says whether the library holds
// state that must be freed, ended_ whether the stream was decoded to its end. A constructor cannot
// return an error, so a failed start shows up at the next decode.
class Bzip2Step final : public StepDecoder {
 public:
  Bzip2Step() { start(); }
  ~Bzip2Step() override { stop(); }
  Bzip2Step(const Bzip2Step&) = delete;
  Bzip2Step& operator=(const Bzip2Step&) = delete;

  // The library does not restart after a stream's end: a fresh state per stream.
  IoResult<void> reset() override {
    stop();
    start();
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    if (!running_) return io_fail(IoErrorKind::Other, "bzip2: cannot start the decoder");
    // The library refuses calls after a stream's end, so they are answered here with nothing
    // consumed.
    if (ended_) return DecodeStep{.finished = true};
    bz_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
    // The library counts in unsigned int, so a larger span is offered only in part; consumed and
    // produced tell the caller where to go on.
    bz_.avail_in = static_cast<unsigned>(std::min<std::size_t>(in.size(), UINT_MAX));
    bz_.next_out = reinterpret_cast<char*>(out.data());
    bz_.avail_out = static_cast<unsigned>(std::min<std::size_t>(out.size(), UINT_MAX));
    const unsigned in_before = bz_.avail_in;
    const unsigned out_before = bz_.avail_out;
    const int rc = BZ2_bzDecompress(&bz_);
    DecodeStep step{.consumed = in_before - bz_.avail_in, .produced = out_before - bz_.avail_out};
    switch (rc) {
      case BZ_STREAM_END:
        ended_ = true;
        step.finished = true;
        return step;
      case BZ_OK: return step;
      case BZ_DATA_ERROR_MAGIC: return std::unexpected(stream_corrupt("bzip2", "not a bzip2 stream (bad signature)"));
      case BZ_DATA_ERROR: return std::unexpected(stream_corrupt("bzip2", "data integrity error in the compressed data"));
      case BZ_MEM_ERROR: return io_fail(IoErrorKind::Other, "bzip2: out of memory");
      default: return io_fail(IoErrorKind::Other, "bzip2: decoder error " + std::to_string(rc));
    }
  }

 private:
  void start() {
    // Must follow stop when a decoder is running, because clearing bz_ drops the pointer to the
    // library's state. The zeroed allocator fields make libbz2 use malloc and free.
    bz_ = bz_stream{};
    running_ = BZ2_bzDecompressInit(&bz_, 0, 0) == BZ_OK;
    ended_ = false;
  }
  void stop() {
    if (running_) BZ2_bzDecompressEnd(&bz_);
    running_ = false;
  }

  bz_stream bz_{};
  bool running_ = false;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<StepDecoder> make_bzip2_step() { return std::make_unique<Bzip2Step>(); }

}  // namespace brosk
