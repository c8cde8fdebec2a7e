/*
 * Adapts zlib's streaming inflate to the StepDecoder interface and computes CRC-32 over spans of
 * any length. Both factories use the same class and differ only in the window bits and the name
 * put in error messages. A decode call lends zlib the caller's two spans, runs inflate once and
 * derives the progress from how far zlib's counters fell. After the stream's end, decode does
 * nothing until reset() is called.
 */
#include <zlib.h>

#include <algorithm>
#include <new>

#include "codecs/inflate.hpp"
#include "codecs/inflate_backends.hpp"
#include "codecs/step_reader.hpp"

namespace brosk {
namespace {

// zlib counts in unsigned int; the callers' blocks are far smaller, and a step may take less anyway.
constexpr std::size_t step_limit = 1u << 30;

// One zlib inflate stream: raw DEFLATE, or the gzip wrapper (header and trailer checked).
class ZlibInflater final : public StepDecoder {
 public:
  ZlibInflater(int window_bits, const char* format) : format_(format) {
    if (inflateInit2(&z_, window_bits) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibInflater() override { inflateEnd(&z_); }
  // zlib's internal state points back to its z_stream, and a copy would also free that state
  // twice.
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  IoResult<void> reset() override {
    if (inflateReset(&z_) != Z_OK) return io_fail(IoErrorKind::Other, std::string(format_) + ": cannot reset the decoder");
    finished_ = false;
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    // Consumes nothing, so bytes behind the stream's end stay with the caller.
    if (finished_) return DecodeStep{.finished = true};
    // next_in is not const in zlib's default declaration, though inflate only reads through it.
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(std::min(in.size(), step_limit));
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(std::min(out.size(), step_limit));
    const uInt in_before = z_.avail_in;
    const uInt out_before = z_.avail_out;
    const int rc = ::inflate(&z_, Z_NO_FLUSH);
    DecodeStep step{.consumed = in_before - z_.avail_in, .produced = out_before - z_.avail_out};
    switch (rc) {
      case Z_STREAM_END:
        finished_ = true;
        step.finished = true;
        return step;
      case Z_OK:
      case Z_BUF_ERROR:  // no progress possible: more input or room needed
        return step;
      case Z_MEM_ERROR: throw std::bad_alloc();
      case Z_NEED_DICT: return std::unexpected(stream_corrupt(format_, "a preset dictionary is required"));
      default: return std::unexpected(stream_corrupt(format_, z_.msg != nullptr ? z_.msg : "invalid data"));
    }
  }

 private:
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream z_{};
  const char* format_;
  bool finished_ = false;
};

}  // namespace

// Negative window bits select raw DEFLATE, without header or checksum.
std::unique_ptr<StepDecoder> make_zlib_inflater() { return std::make_unique<ZlibInflater>(-MAX_WBITS, "deflate"); }

// 32 KiB window, the gzip wrapper only.
std::unique_ptr<StepDecoder> make_zlib_gzip_member() { return std::make_unique<ZlibInflater>(15 + 16, "gzip"); }

std::uint32_t zlib_crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  uLong value = crc;
  // An empty span returns crc unchanged; zlib's crc32 would answer a null pointer with its initial
  // value, 0.
  while (!data.empty()) {
    const std::size_t n = std::min<std::size_t>(data.size(), step_limit);
    value = ::crc32(value, data.data(), static_cast<uInt>(n));
    data = data.subspan(n);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace brosk
