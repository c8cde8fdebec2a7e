// The liblzma family: xz (concatenated streams with padding), lzip (members with their CRC32 and size
// checks) and raw LZMA behind the 13-byte header of .lzma files.
#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "core/bytes.hpp"
#include "actions/stream_decoder_base.hpp"

namespace brosk {
namespace {

constexpr std::size_t kLzmaInput = 65536;

IoError lzma_error(std::string_view format, lzma_ret ret) {
  switch (ret) {
    case LZMA_FORMAT_ERROR: return stream_corrupt(format, "file format not recognized");
    case LZMA_DATA_ERROR: return stream_corrupt(format, "compressed data is corrupt");
    case LZMA_BUF_ERROR: return stream_ended_early(format);
    case LZMA_OPTIONS_ERROR:
      return IoError(IoErrorKind::Unsupported, std::string(format) + ": unsupported compression options");
    case LZMA_UNSUPPORTED_CHECK:
      return IoError(IoErrorKind::Unsupported, std::string(format) + ": unsupported integrity check");
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR: return IoError(IoErrorKind::Other, std::string(format) + ": out of memory");
    default: return IoError(IoErrorKind::Other, std::string(format) + ": decoder error " + std::to_string(ret));
  }
}

// One liblzma decoder over the buffered input. The stream is set up by the factory; a set-up failure is
// kept and reported by the first read.
class LzmaFamilyDecoder final : public StreamDecoder {
 public:
  LzmaFamilyDecoder(DecoderSource source, std::string_view format)
      : StreamDecoder(std::move(source), kLzmaInput), format_(format) {}
  ~LzmaFamilyDecoder() override { lzma_end(&strm_); }
  LzmaFamilyDecoder(const LzmaFamilyDecoder&) = delete;
  LzmaFamilyDecoder& operator=(const LzmaFamilyDecoder&) = delete;

  lzma_stream& stream() { return strm_; }
  DecoderInput& input() { return input_; }
  void set_init_result(lzma_ret ret) { init_ = ret; }

 protected:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    if (init_ != LZMA_OK) return std::unexpected(lzma_error(format_, init_));
    if (ended_) return 0;
    for (;;) {
      auto more = input_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      const auto in = *more ? input_.pending() : std::span<const std::uint8_t>();
      strm_.next_in = in.data();
      strm_.avail_in = in.size();
      strm_.next_out = buf.data();
      strm_.avail_out = buf.size();
      // LZMA_FINISH tells the decoder that no more input follows, so that it can tell a complete
      // stream from a cut one; a cut stream then fails with LZMA_BUF_ERROR.
      const lzma_ret ret = lzma_code(&strm_, *more ? LZMA_RUN : LZMA_FINISH);
      input_.consume(in.size() - strm_.avail_in);
      const std::size_t produced = buf.size() - strm_.avail_out;
      if (ret == LZMA_STREAM_END) {
        ended_ = true;
        return produced;
      }
      if (ret != LZMA_OK) return std::unexpected(lzma_error(format_, ret));
      if (produced > 0) return produced;
    }
  }

 private:
  lzma_stream strm_ = LZMA_STREAM_INIT;
  std::string_view format_;
  lzma_ret init_ = LZMA_OK;
  bool ended_ = false;
};

std::uint32_t round_up_16(std::uint64_t value) {
  return static_cast<std::uint32_t>((value + 15) / 16 * 16);
}

// A header error of a raw LZMA stream: kind Other with the decoder's own text.
std::unexpected<IoError> lzma_header_error(const char* text) {
  return io_fail(IoErrorKind::Other, text);
}

}  // namespace

std::unique_ptr<Reader> make_xz_decoder(DecoderSource source) {
  auto decoder = std::make_unique<LzmaFamilyDecoder>(std::move(source), "xz");
  decoder->set_init_result(lzma_stream_decoder(&decoder->stream(), UINT64_MAX, LZMA_CONCATENATED));
  return decoder;
}

std::unique_ptr<Reader> make_lzip_decoder(DecoderSource source) {
  auto decoder = std::make_unique<LzmaFamilyDecoder>(std::move(source), "lzip");
  decoder->set_init_result(lzma_lzip_decoder(&decoder->stream(), UINT64_MAX, LZMA_CONCATENATED));
  return decoder;
}

IoResult<std::unique_ptr<Reader>> make_raw_lzma_decoder(DecoderSource source) {
  auto decoder = std::make_unique<LzmaFamilyDecoder>(std::move(source), "lzma");
  std::array<std::uint8_t, 13> header{};
  if (auto r = read_exact(decoder->input().source(), header); !r) {
    if (r.error().kind() == IoErrorKind::UnexpectedEof) return std::unexpected(stream_ended_early("lzma"));
    return std::unexpected(std::move(r).error());
  }
  const std::uint8_t props = header[0];
  if (props >= 225) return lzma_header_error("invalid props byte");
  const std::uint32_t dict_size = load_le32(&header[1]);
  if (dict_size > 0xFFFFFFF0u) return lzma_header_error("dict size too large");
  const std::uint64_t unpacked_size = load_le64(&header[5]);
  // A stream of known size never needs a window larger than its output.
  std::uint32_t window = round_up_16(std::max<std::uint32_t>(dict_size, 4096));
  if (unpacked_size != UINT64_MAX && unpacked_size < window)
    window = round_up_16(std::max<std::uint64_t>(unpacked_size, 4096));

  // The range coder's first byte stays buffered: the decoder reads it again as its own.
  auto more = decoder->input().fill();
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::unexpected(stream_ended_early("lzma"));
  if (decoder->input().pending()[0] != 0) return lzma_header_error("range decoder first byte is not zero");

  lzma_options_lzma options{};
  options.dict_size = window;
  options.lc = props % 9;
  options.lp = (props / 9) % 5;
  options.pb = props / 45;
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = static_cast<std::uint32_t>(unpacked_size);
  options.ext_size_high = static_cast<std::uint32_t>(unpacked_size >> 32);
  if (options.lc + options.lp > LZMA_LCLP_MAX)
    return io_fail(IoErrorKind::Unsupported, "lzma: literal context and position bits above 4 are not supported");
  const std::array<lzma_filter, 2> filters{{{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
  const lzma_ret ret = lzma_raw_decoder(&decoder->stream(), filters.data());
  if (ret != LZMA_OK) return std::unexpected(lzma_error("lzma", ret));
  return std::unique_ptr<Reader>(std::move(decoder));
}

}  // namespace brosk
