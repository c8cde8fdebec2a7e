// gzip: every member of the file in turn, until the input ends.
#include <zlib.h>

#include <algorithm>
#include <climits>

#include "actions/stream_decoder_base.hpp"

namespace brosk {
namespace {

constexpr std::size_t kGzipInput = 32768;
constexpr int kGzipOnlyWindow = 15 + 16;  // 32 KiB window, gzip wrapper only

class GzipDecoder final : public StreamDecoder {
 public:
  explicit GzipDecoder(DecoderSource source) : StreamDecoder(std::move(source), kGzipInput) {
    // A constructor has no result to return, so the status is kept: decode reports a failure on
    // the first read, and the destructor calls inflateEnd only after a successful init.
    init_status_ = inflateInit2(&z_, kGzipOnlyWindow);
  }
  ~GzipDecoder() override {
    if (init_status_ == Z_OK) inflateEnd(&z_);
  }
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

 protected:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    if (init_status_ != Z_OK) return io_fail(IoErrorKind::Other, "gzip: cannot start the decoder");
    for (;;) {
      auto more = input_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      if (!in_member_) {
        // Between members the input may end: that is the end of the stream, once a member was read.
        if (!*more) {
          if (members_ > 0) return 0;
          return std::unexpected(stream_ended_early("gzip"));
        }
        // The first member uses the state fresh from inflateInit2; later ones reset it, which
        // keeps the window setting and spares a new allocation.
        if (members_ > 0 && inflateReset(&z_) != Z_OK) return io_fail(IoErrorKind::Other, "gzip: cannot reset");
        in_member_ = true;
      }
      const auto in = *more ? input_.pending() : std::span<const std::uint8_t>();
      z_.next_in = const_cast<Bytef*>(in.data());
      z_.avail_in = static_cast<uInt>(in.size());
      z_.next_out = buf.data();
      // zlib counts in uInt, so a larger buffer is filled only in part: with a 32-bit uInt, 5 GiB
      // offers 4294967295 bytes to this call.
      z_.avail_out = static_cast<uInt>(std::min<std::size_t>(buf.size(), UINT_MAX));
      const uInt out_before = z_.avail_out;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      // A member may end inside the buffer: if 20000 of 32768 pending bytes were taken, the other
      // 12768 start the next member.
      input_.consume(in.size() - z_.avail_in);
      const std::size_t produced = out_before - z_.avail_out;
      switch (rc) {
        case Z_STREAM_END:
          in_member_ = false;
          ++members_;
          // An empty member yields nothing, and returning 0 would end the whole stream, so the
          // loop moves on to the next member.
          if (produced > 0) return produced;
          continue;
        case Z_OK:
        // Z_BUF_ERROR only says that no progress was possible, so it is handled like Z_OK: fatal
        // just when the source has ended and no output came.
        case Z_BUF_ERROR:
          if (produced > 0) return produced;
          if (!*more) return std::unexpected(stream_ended_early("gzip"));
          continue;
        case Z_MEM_ERROR: return io_fail(IoErrorKind::Other, "gzip: out of memory");
        case Z_NEED_DICT: return std::unexpected(stream_corrupt("gzip", "a preset dictionary is required"));
        // Bytes after a member that are no gzip header end here too, with zlib's message where it
        // set one.
        default: return std::unexpected(stream_corrupt("gzip", z_.msg != nullptr ? z_.msg : "invalid data"));
      }
    }
  }

 private:
  z_stream z_{};
  int init_status_ = Z_OK;
  bool in_member_ = false;
  std::uint64_t members_ = 0;
};

}  // namespace

std::unique_ptr<Reader> make_gzip_decoder(DecoderSource source) {
  return std::make_unique<GzipDecoder>(std::move(source));
}

}  // namespace brosk
