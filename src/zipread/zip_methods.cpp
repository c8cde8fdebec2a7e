#include "zipread/zip_methods.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <vector>

#include "zipread/deflate64.hpp"
#include "core/bytes.hpp"

namespace brosk {

namespace {

std::unexpected<IoError> damaged(const char* what) { return io_fail(IoErrorKind::InvalidData, what); }

// The shared loop of the library decoders: keeps an input buffer filled from the inner reader and calls
// step() until some output is produced or the stream ends. A step that makes no progress at the end of
// the input means the data was cut short; one that makes none with input left is a damaged stream (this
// guards against a decoder that would spin forever).
class StreamDecoder : public Reader {
 public:
  StreamDecoder(std::unique_ptr<Reader> in, std::size_t in_size) : in_(std::move(in)), inbuf_(in_size) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty() || ended_) return 0;
    std::size_t produced = 0;
    while (produced == 0) {
      if (in_pos_ == in_len_ && !in_eof_) {
        auto n = read_some(*in_, inbuf_);
        if (!n) return n;
        in_pos_ = 0;
        in_len_ = *n;
        in_eof_ = *n == 0;
      }
      std::size_t in_avail = in_len_ - in_pos_;
      std::size_t out_avail = buf.size();
      const std::uint8_t* in_ptr = inbuf_.data() + in_pos_;
      std::uint8_t* out_ptr = buf.data();
      auto ended = step(in_ptr, in_avail, out_ptr, out_avail, in_eof_);
      if (!ended) return std::unexpected(std::move(ended).error());
      std::size_t consumed = (in_len_ - in_pos_) - in_avail;
      in_pos_ += consumed;
      produced = buf.size() - out_avail;
      if (*ended) {
        ended_ = true;
        break;
      }
      if (consumed == 0 && produced == 0) {
        if (in_eof_) return damaged("compressed data ends early");
        if (in_pos_ < in_len_) return damaged("compressed data cannot be decoded");
      }
    }
    return produced;
  }

 protected:
  // Decodes from [in, in+in_avail) into [out, out+out_avail), advancing both; true at the stream's end.
  virtual IoResult<bool> step(const std::uint8_t*& in, std::size_t& in_avail, std::uint8_t*& out,
                              std::size_t& out_avail, bool in_eof) = 0;

 private:
  std::unique_ptr<Reader> in_;
  std::vector<std::uint8_t> inbuf_;
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  bool in_eof_ = false;
  bool ended_ = false;
};

// zlib and bzip2 count with unsigned int; the buffers they see here never pass that.
unsigned uint_size(std::size_t n) { return static_cast<unsigned>(std::min<std::size_t>(n, 1u << 30)); }

class InflateDecoder final : public StreamDecoder {
 public:
  explicit InflateDecoder(std::unique_ptr<Reader> in) : StreamDecoder(std::move(in), 65536) {
    ok_ = inflateInit2(&z_, -15) == Z_OK;
  }
  ~InflateDecoder() override {
    if (ok_) inflateEnd(&z_);
  }
  bool ok() const { return ok_; }

 protected:
  IoResult<bool> step(const std::uint8_t*& in, std::size_t& in_avail, std::uint8_t*& out, std::size_t& out_avail,
                      bool) override {
    unsigned in_n = uint_size(in_avail), out_n = uint_size(out_avail);
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = in_n;
    z_.next_out = out;
    z_.avail_out = out_n;
    int rc = inflate(&z_, Z_NO_FLUSH);
    in += in_n - z_.avail_in;
    in_avail -= in_n - z_.avail_in;
    out += out_n - z_.avail_out;
    out_avail -= out_n - z_.avail_out;
    if (rc == Z_STREAM_END) return true;
    if (rc == Z_OK || rc == Z_BUF_ERROR) return false;
    if (rc == Z_MEM_ERROR) return io_fail(IoErrorKind::Other, "out of memory while inflating");
    return damaged("damaged deflate data");
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

class Bzip2Decoder final : public StreamDecoder {
 public:
  explicit Bzip2Decoder(std::unique_ptr<Reader> in) : StreamDecoder(std::move(in), 65536) {
    ok_ = BZ2_bzDecompressInit(&s_, 0, 0) == BZ_OK;
  }
  ~Bzip2Decoder() override {
    if (ok_) BZ2_bzDecompressEnd(&s_);
  }
  bool ok() const { return ok_; }

 protected:
  IoResult<bool> step(const std::uint8_t*& in, std::size_t& in_avail, std::uint8_t*& out, std::size_t& out_avail,
                      bool) override {
    unsigned in_n = uint_size(in_avail), out_n = uint_size(out_avail);
    s_.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in));
    s_.avail_in = in_n;
    s_.next_out = reinterpret_cast<char*>(out);
    s_.avail_out = out_n;
    int rc = BZ2_bzDecompress(&s_);
    in += in_n - s_.avail_in;
    in_avail -= in_n - s_.avail_in;
    out += out_n - s_.avail_out;
    out_avail -= out_n - s_.avail_out;
    if (rc == BZ_STREAM_END) return true;
    if (rc == BZ_OK) return false;
    if (rc == BZ_MEM_ERROR) return io_fail(IoErrorKind::Other, "out of memory while decoding bzip2 data");
    return damaged("damaged bzip2 data");
  }

 private:
  bz_stream s_{};
  bool ok_ = false;
};

// liblzma for both xz streams and raw LZMA (ZIP method 14).
class LzmaDecoder final : public StreamDecoder {
 public:
  explicit LzmaDecoder(std::unique_ptr<Reader> in) : StreamDecoder(std::move(in), 65536) {}
  ~LzmaDecoder() override { lzma_end(&s_); }
  lzma_stream* stream() { return &s_; }

 protected:
  IoResult<bool> step(const std::uint8_t*& in, std::size_t& in_avail, std::uint8_t*& out, std::size_t& out_avail,
                      bool in_eof) override {
    s_.next_in = in;
    s_.avail_in = in_avail;
    s_.next_out = out;
    s_.avail_out = out_avail;
    lzma_ret rc = lzma_code(&s_, in_eof ? LZMA_FINISH : LZMA_RUN);
    in = s_.next_in;
    in_avail = s_.avail_in;
    out = s_.next_out;
    out_avail = s_.avail_out;
    switch (rc) {
      case LZMA_STREAM_END: return true;
      case LZMA_OK: return false;
      case LZMA_BUF_ERROR: return damaged("compressed data ends early");
      case LZMA_MEM_ERROR: return io_fail(IoErrorKind::Other, "out of memory while decoding LZMA data");
      case LZMA_MEMLIMIT_ERROR: return damaged("xz data needs more memory than allowed");
      default: return damaged("damaged LZMA data");
    }
  }

 private:
  lzma_stream s_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public StreamDecoder {
 public:
  explicit ZstdDecoder(std::unique_ptr<Reader> in)
      : StreamDecoder(std::move(in), ZSTD_DStreamInSize()), ctx_(ZSTD_createDCtx()) {}
  ~ZstdDecoder() override { ZSTD_freeDCtx(ctx_); }
  bool ok() const { return ctx_ != nullptr; }

 protected:
  // Frames follow one another until the data ends; the data must not end inside one.
  IoResult<bool> step(const std::uint8_t*& in, std::size_t& in_avail, std::uint8_t*& out, std::size_t& out_avail,
                      bool in_eof) override {
    ZSTD_inBuffer ib{in, in_avail, 0};
    ZSTD_outBuffer ob{out, out_avail, 0};
    std::size_t rc = ZSTD_decompressStream(ctx_, &ob, &ib);
    if (ZSTD_isError(rc)) return damaged("damaged zstd data");
    if (ib.pos > 0 || ob.pos > 0) frame_done_ = rc == 0;
    in += ib.pos;
    in_avail -= ib.pos;
    out += ob.pos;
    out_avail -= ob.pos;
    if (in_eof && in_avail == 0 && ob.pos == 0) {
      if (frame_done_) return true;
      return damaged("compressed data ends early");
    }
    return false;
  }

 private:
  ZSTD_DCtx* ctx_;
  bool frame_done_ = false;
};

class StoredReader final : public Reader {
 public:
  explicit StoredReader(std::unique_ptr<Reader> in) : in_(std::move(in)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override { return read_some(*in_, buf); }

 private:
  std::unique_ptr<Reader> in_;
};

// Memory an xz stream may ask for; far above what any real writer needs.
constexpr std::uint64_t xz_memory_limit = std::uint64_t{1} << 30;

std::unexpected<ZipError> setup_failed(const char* what) {
  return std::unexpected(ZipError::io(IoError(IoErrorKind::Other, what)));
}

// ZIP's LZMA header: version (2 bytes), properties size (2, must be 5), then the 5 properties bytes.
ZipResult<std::unique_ptr<Reader>> open_lzma(std::unique_ptr<Reader> in, const ZipEntry& entry) {
  std::array<std::uint8_t, 9> head{};
  if (auto r = read_exact(*in, head); !r) {
    if (r.error().kind() == IoErrorKind::UnexpectedEof)
      return std::unexpected(ZipError::invalid_archive("an LZMA entry is too short for its header"));
    return std::unexpected(ZipError::io(std::move(r).error()));
  }
  if (load_le16(head, 2) != 5) return std::unexpected(ZipError::invalid_archive("an LZMA entry has a bad header"));
  std::uint8_t d = head[4];
  if (d >= 9 * 5 * 5) return std::unexpected(ZipError::invalid_archive("an LZMA entry has bad properties"));
  lzma_options_lzma opt{};
  opt.lc = d % 9;
  opt.lp = (d / 9) % 5;
  opt.pb = d / 45;
  // No match reaches further back than the entry's size, so a larger dictionary is never needed; this
  // keeps a hostile header from reserving gigabytes.
  std::uint64_t dict = load_le32(head, 5);
  dict = std::min(dict, std::max<std::uint64_t>(entry.uncompressed_size, LZMA_DICT_SIZE_MIN));
  opt.dict_size = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(dict, LZMA_DICT_SIZE_MIN, std::uint64_t{1} << 31));
  opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  opt.ext_size_low = static_cast<std::uint32_t>(entry.uncompressed_size);
  opt.ext_size_high = static_cast<std::uint32_t>(entry.uncompressed_size >> 32);
  std::array<lzma_filter, 2> filters{lzma_filter{LZMA_FILTER_LZMA1EXT, &opt}, lzma_filter{LZMA_VLI_UNKNOWN, nullptr}};
  auto dec = std::make_unique<LzmaDecoder>(std::move(in));
  lzma_ret rc = lzma_raw_decoder(dec->stream(), filters.data());
  if (rc == LZMA_OPTIONS_ERROR) return std::unexpected(ZipError::invalid_archive("an LZMA entry has bad properties"));
  if (rc != LZMA_OK) return setup_failed("LZMA decoder set-up failed");
  return dec;
}

}  // namespace

bool zip_method_supported(std::uint16_t method) {
  switch (method) {
    case zip_method_stored:
    case zip_method_deflate:
    case zip_method_deflate64:
    case zip_method_bzip2:
    case zip_method_lzma:
    case zip_method_zstd:
    case zip_method_xz: return true;
    default: return false;
  }
}

ZipResult<std::unique_ptr<Reader>> open_method_decoder(std::uint16_t method, std::unique_ptr<Reader> in,
                                                       const ZipEntry& entry) {
  switch (method) {
    case zip_method_stored: return std::make_unique<StoredReader>(std::move(in));
    case zip_method_deflate: {
      auto dec = std::make_unique<InflateDecoder>(std::move(in));
      if (!dec->ok()) return setup_failed("deflate decoder set-up failed");
      return dec;
    }
    case zip_method_deflate64: return std::make_unique<Deflate64Reader>(std::move(in));
    case zip_method_bzip2: {
      auto dec = std::make_unique<Bzip2Decoder>(std::move(in));
      if (!dec->ok()) return setup_failed("bzip2 decoder set-up failed");
      return dec;
    }
    case zip_method_lzma: return open_lzma(std::move(in), entry);
    case zip_method_zstd: {
      auto dec = std::make_unique<ZstdDecoder>(std::move(in));
      if (!dec->ok()) return setup_failed("zstd decoder set-up failed");
      return dec;
    }
    case zip_method_xz: {
      auto dec = std::make_unique<LzmaDecoder>(std::move(in));
      if (lzma_stream_decoder(dec->stream(), xz_memory_limit, 0) != LZMA_OK) return setup_failed("xz decoder set-up failed");
      return dec;
    }
    default: return std::unexpected(ZipError::unsupported_method(method));
  }
}

}  // namespace brosk
