/*
 * Holds what the decoder families share: the refillable input buffer, the read frame and the
 * switch from a stream kind to its factory. A read goes through StreamDecoder::read into the
 * family's decode, which calls fill, gives the pending bytes to its library and consumes what the
 * library took. The frame then records an error or a zero count, so decode is not entered again
 * after either.
 */
#include "actions/stream_decoder.hpp"

#include <string>

#include "actions/stream_decoder_base.hpp"

namespace brosk {

DecoderInput::DecoderInput(DecoderSource source, std::size_t capacity)
    : source_(std::move(source)), buffer_(capacity) {}

IoResult<bool> DecoderInput::fill() {
  // Unconsumed bytes stay where they are; the buffer is overwritten only once consume has brought
  // pos_ up to end_.
  if (pos_ < end_) return true;
  if (source_ended_) return false;
  pos_ = end_ = 0;
  for (;;) {
    auto n = source_.reader().read(buffer_);
    if (!n) {
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) {
      // Remembered so that a source that has reported its end is not read again.
      source_ended_ = true;
      return false;
    }
    end_ = *n;
    return true;
  }
}

IoResult<std::size_t> StreamDecoder::read(std::span<std::uint8_t> buf) {
  // Returns before decode, whose zero count would otherwise be recorded as the end of the stream.
  if (buf.empty()) return 0;
  if (failure_) return std::unexpected(*failure_);
  if (finished_) return 0;
  auto n = decode(buf);
  if (!n) {
    failure_ = n.error();
  } else if (*n == 0) {
    finished_ = true;
  }
  return n;
}

IoError stream_ended_early(std::string_view format) {
  return IoError(IoErrorKind::UnexpectedEof,
                 std::string(format) + ": compressed data ended before the end of the stream");
}

IoError stream_corrupt(std::string_view format, std::string_view detail) {
  return IoError(IoErrorKind::InvalidData, std::string(format) + ": " + std::string(detail));
}

IoResult<std::unique_ptr<Reader>> open_stream_decoder(StreamKind kind, DecoderSource source) {
  switch (kind) {
    case StreamKind::Gzip: return make_gzip_decoder(std::move(source));
    case StreamKind::Bzip2: return make_bzip2_decoder(std::move(source));
    case StreamKind::Xz: return make_xz_decoder(std::move(source));
    case StreamKind::Lzma: return make_raw_lzma_decoder(std::move(source));
    case StreamKind::Lzip: return make_lzip_decoder(std::move(source));
    case StreamKind::Zstd: return make_zstd_decoder(std::move(source));
    case StreamKind::Lz4: return make_lz4_decoder(std::move(source));
    case StreamKind::None: break;
  }
  return io_fail(IoErrorKind::InvalidInput, "no stream compression to decode");
}

IoResult<std::size_t> read_prefix(std::span<std::uint8_t> buffer, std::unique_ptr<Reader> decoder) {
  if (!decoder) return io_fail(IoErrorKind::InvalidInput, "no decoder to read from");
  return read_full(*decoder, buffer);
}

}  // namespace brosk
