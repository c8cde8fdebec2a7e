// The reader every library-backed decoder is read through: it keeps a buffer of compressed input
// filled from the source and drives a StepDecoder over it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/decoder_source.hpp"
#include "codecs/step_decoder.hpp"

namespace brosk {

enum class Framing : std::uint8_t {
  Single,   // one stream; the reader ends where it ends, whatever follows in the input
  Members,  // streams one after another until the input ends (gzip members, bzip2 streams, frames)
};

struct StepReaderOptions {
  std::string_view name;                     // the format, in the reader's own messages ("gzip")
  std::size_t input_capacity = 65536;        // compressed bytes drawn from the source per read
  Framing framing = Framing::Single;
  std::optional<std::uint64_t> output_size{};  // decode exactly this many bytes, then end
};

// Reads the decoded bytes. Errors of the source pass through unchanged (Interrupted reads are retried,
// so no decoder sees them), as do the decoder's own. Input that ends inside a stream is UnexpectedEof
// "<name>: compressed data ended before the end of the stream"; a stream that ends before output_size is
// InvalidData; a decoder that makes no progress with input left is InvalidData (never a loop). A failure
// is returned again by every later read. Not safe for concurrent use.
class StepReader final : public Reader {
 public:
  StepReader(DecoderSource source, std::unique_ptr<StepDecoder> decoder, StepReaderOptions options);
  // With a decoder the caller keeps alive (and resets here) for the reader's lifetime.
  StepReader(DecoderSource source, StepDecoder& borrowed, StepReaderOptions options);

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

  // The source itself, for a header read before any buffering.
  Reader& source() { return source_.reader(); }

 private:
  IoResult<std::size_t> decode(std::span<std::uint8_t> buf);
  // The end of the decoded data: fine unless it comes before output_size.
  IoResult<std::size_t> end_of_data();
  // Makes sure input is buffered unless the source has ended.
  IoResult<void> fill();

  DecoderSource source_;
  std::unique_ptr<StepDecoder> owned_;
  StepDecoder& decoder_;
  StepReaderOptions options_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool source_ended_ = false;
  std::uint64_t produced_ = 0;
  std::optional<IoError> failure_;
  bool finished_ = false;        // read() answers 0 from now on
  bool stream_ended_ = false;    // the decoder has reached the end of its stream or member
  bool reset_pending_ = false;   // a borrowed decoder is reset before its first step
};

// "<format>: compressed data ended before the end of the stream", kind UnexpectedEof.
IoError stream_ended_early(std::string_view format);
// "<format>: <detail>", kind InvalidData.
IoError stream_corrupt(std::string_view format, std::string_view detail);

}  // namespace brosk
