// Internal to the stream decoders: the buffered input every decoder reads through, the shared read
// frame, and one factory per decoder family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "actions/stream_decoder.hpp"

namespace brosk {

// Compressed input drawn from the source in chunks of a fixed capacity. Source errors are returned as
// they are (Interrupted reads are retried here, so no decoder sees them).
class DecoderInput {
 public:
  DecoderInput(DecoderSource source, std::size_t capacity);

  // Makes sure bytes are buffered; false when none are left and the source has ended.
  IoResult<bool> fill();
  std::span<const std::uint8_t> pending() const { return std::span(buffer_).subspan(pos_, end_ - pos_); }
  void consume(std::size_t count) { pos_ += count; }
  // The source itself, for a header read before any buffering starts.
  Reader& source() { return source_.reader(); }

 private:
  DecoderSource source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool source_ended_ = false;
};

// The read frame shared by every decoder: an empty buffer reads nothing, the end stays the end, and a
// failure is reported again on every later read (the library state behind it is not trusted again).
class StreamDecoder : public Reader {
 public:
  StreamDecoder(DecoderSource source, std::size_t input_capacity) : input_(std::move(source), input_capacity) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) final;

 protected:
  // Decodes into buf (never empty); returns a count above 0, or 0 only at the end of the stream.
  virtual IoResult<std::size_t> decode(std::span<std::uint8_t> buf) = 0;
  DecoderInput input_;

 private:
  std::optional<IoError> failure_;
  bool finished_ = false;
};

// "<format>: compressed data ended before the end of the stream", kind UnexpectedEof.
IoError stream_ended_early(std::string_view format);
// "<format>: <detail>", kind InvalidData.
IoError stream_corrupt(std::string_view format, std::string_view detail);

std::unique_ptr<Reader> make_gzip_decoder(DecoderSource source);
std::unique_ptr<Reader> make_bzip2_decoder(DecoderSource source);
std::unique_ptr<Reader> make_xz_decoder(DecoderSource source);
std::unique_ptr<Reader> make_lzip_decoder(DecoderSource source);
IoResult<std::unique_ptr<Reader>> make_raw_lzma_decoder(DecoderSource source);
IoResult<std::unique_ptr<Reader>> make_zstd_decoder(DecoderSource source);
std::unique_ptr<Reader> make_lz4_decoder(DecoderSource source);

}  // namespace brosk
