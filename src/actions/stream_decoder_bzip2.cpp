// bzip2: concatenated streams (as parallel compressors write them) decode one after another.
#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "actions/stream_decoder_base.hpp"

namespace brosk {
namespace {

constexpr std::size_t kBzip2Input = 8192;

class Bzip2Decoder final : public StreamDecoder {
 public:
  explicit Bzip2Decoder(DecoderSource source) : StreamDecoder(std::move(source), kBzip2Input) {}
  ~Bzip2Decoder() override { end_stream(); }
  // The library's state keeps a pointer to bz_ and checks it on each call, so the object must not
  // be copied.
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;

 protected:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    for (;;) {
      auto more = input_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      if (!in_stream_) {
        // Input that ends between streams is the regular end once a stream was decoded; an empty
        // source still has streams_ at 0 and counts as cut short.
        if (!*more) {
          if (streams_ > 0) return 0;
          return std::unexpected(stream_ended_early("bzip2"));
        }
        // A fresh state per stream: the library does not restart after its end.
        const int init = BZ2_bzDecompressInit(&bz_, 0, 0);
        if (init != BZ_OK) return io_fail(IoErrorKind::Other, "bzip2: cannot start the decoder");
        in_stream_ = true;
      }
      // At the end of the source the library is still called, with no input, to hand out output it
      // holds from earlier bytes.
      const auto in = *more ? input_.pending() : std::span<const std::uint8_t>();
      bz_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
      bz_.avail_in = static_cast<unsigned>(in.size());
      bz_.next_out = reinterpret_cast<char*>(buf.data());
      bz_.avail_out = static_cast<unsigned>(std::min<std::size_t>(buf.size(), UINT_MAX));
      const unsigned out_before = bz_.avail_out;
      const int rc = BZ2_bzDecompress(&bz_);
      // Only what the library took is consumed: bytes behind the end of a stream stay pending for
      // the next one.
      input_.consume(in.size() - bz_.avail_in);
      const std::size_t produced = out_before - bz_.avail_out;
      switch (rc) {
        case BZ_STREAM_END:
          end_stream();
          ++streams_;
          // A stream with no content must not return 0, which read would take for the end of
          // everything, so the loop goes on to the next stream.
          if (produced > 0) return produced;
          continue;
        case BZ_OK:
          if (produced > 0) return produced;
          // No input left and no output gained: another call could not get further.
          if (!*more) return std::unexpected(stream_ended_early("bzip2"));
          continue;
        // Also reached when the bytes after a finished stream do not start another one.
        case BZ_DATA_ERROR_MAGIC: return std::unexpected(stream_corrupt("bzip2", "not a bzip2 stream (bad signature)"));
        case BZ_DATA_ERROR: return std::unexpected(stream_corrupt("bzip2", "data integrity error in the compressed data"));
        case BZ_MEM_ERROR: return io_fail(IoErrorKind::Other, "bzip2: out of memory");
        default: return io_fail(IoErrorKind::Other, "bzip2: decoder error " + std::to_string(rc));
      }
    }
  }

 private:
  // Runs at each stream end and again from the destructor; in_stream_ keeps the state from being
  // released twice. Clearing bz_ leaves the allocator pointers null, which makes the next init use
  // the library's default allocation.
  void end_stream() {
    if (in_stream_) BZ2_bzDecompressEnd(&bz_);
    in_stream_ = false;
    bz_ = bz_stream{};
  }

  bz_stream bz_{};
  bool in_stream_ = false;
  std::uint64_t streams_ = 0;
};

}  // namespace

std::unique_ptr<Reader> make_bzip2_decoder(DecoderSource source) {
  return std::make_unique<Bzip2Decoder>(std::move(source));
}

}  // namespace brosk
