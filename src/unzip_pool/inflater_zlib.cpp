/*
 * Decodes raw DEFLATE data through zlib one step at a time and computes CRC-32 values. One
 * z_stream lives as long as its object, and reset() rewinds it between streams instead of setting
 * up a new one. Each inflate() call points it at the caller's spans and reports how many bytes
 * zlib took and gave.
 */
#include <zlib.h>

#include "unzip_pool/inflater.hpp"
#include "unzip_pool/inflater_backends.hpp"

namespace brosk {
namespace {

class ZlibInflater final : public Inflater {
 public:
  ZlibInflater() {
    // Negative window bits select bare deflate data without a zlib or gzip wrapper, so zlib
    // verifies no checksum here.
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~ZlibInflater() override { inflateEnd(&z_); }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  void reset() override {
    inflateReset(&z_);
    finished_ = false;
  }

  IoResult<InflateStep> inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
    // Once the end was seen, further calls take and give nothing until reset().
    if (finished_) return InflateStep{.finished = true};
    // zlib counts in unsigned int; the callers' blocks are far smaller, and a step may take less anyway.
    constexpr std::size_t step_limit = 1u << 30;
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = static_cast<uInt>(std::min(in.size(), step_limit));
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(std::min(out.size(), step_limit));
    const uInt in_before = z_.avail_in;
    const uInt out_before = z_.avail_out;
    int rc = ::inflate(&z_, Z_NO_FLUSH);
    InflateStep step{.consumed = in_before - z_.avail_in, .produced = out_before - z_.avail_out};
    switch (rc) {
      case Z_STREAM_END:
        finished_ = true;
        step.finished = true;
        return step;
      case Z_OK:
      case Z_BUF_ERROR:  // no progress possible: more input or room needed
        return step;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        return io_fail(IoErrorKind::InvalidData, "damaged deflate data");
    }
  }

 private:
  z_stream z_{};
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<Inflater> make_zlib_inflater() { return std::make_unique<ZlibInflater>(); }

std::uint32_t zlib_crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  uLong value = crc;
  while (!data.empty()) {
    // uInt may be narrower than size_t, so long data goes in slices: 2.5 GiB takes calls of 1, 1
    // and 0.5 GiB, each continuing from the last value.
    const std::size_t n = std::min<std::size_t>(data.size(), 1u << 30);
    value = ::crc32(value, data.data(), static_cast<uInt>(n));
    data = data.subspan(n);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace brosk
