/*
 * Turns the steps of a StepDecoder into reads that give at least one byte, an error or the end.
 * read() settles empty, failed and finished cases and caps the request; decode() then alternates
 * fill() with decoder steps until bytes come out, and end_of_data() judges whether the end came
 * too soon. Flags carry over between reads, so a stream end found together with its last bytes is
 * acted on by the next read.
 */
#include "codecs/step_reader.hpp"

#include <algorithm>
#include <string>

namespace brosk {

// owned_ is declared before decoder_, so the reference binds to the decoder just moved in, which
// must not be null. A capacity of 0 becomes 1, as an empty buffer could never receive input.
StepReader::StepReader(DecoderSource source, std::unique_ptr<StepDecoder> decoder, StepReaderOptions options)
    : source_(std::move(source)),
      owned_(std::move(decoder)),
      decoder_(*owned_),
      options_(options),
      buffer_(std::max<std::size_t>(options.input_capacity, 1)) {}

// The reset waits for the first decode(), which can return its error.
StepReader::StepReader(DecoderSource source, StepDecoder& borrowed, StepReaderOptions options)
    : source_(std::move(source)),
      decoder_(borrowed),
      options_(options),
      buffer_(std::max<std::size_t>(options.input_capacity, 1)),
      reset_pending_(true) {}

IoResult<void> StepReader::fill() {
  // source_ended_ is set only once the buffer is used up, so a decoder told that the input ends
  // gets an empty span.
  if (pos_ < end_ || source_ended_) return {};
  pos_ = end_ = 0;
  auto n = read_some(source_.reader(), buffer_);
  if (!n) return std::unexpected(std::move(n).error());
  if (*n == 0) source_ended_ = true;
  end_ = *n;
  return {};
}

IoResult<std::size_t> StepReader::read(std::span<std::uint8_t> buf) {
  // An empty request must not reach decode(): a 0 from there is recorded as the end.
  if (buf.empty()) return 0;
  if (failure_) return std::unexpected(*failure_);
  if (finished_) return 0;
  if (options_.output_size) {
    const std::uint64_t left = *options_.output_size - produced_;
    if (left == 0) {
      finished_ = true;
      return 0;
    }
    // With an output_size of 10 and 7 bytes produced, a 64-byte request shrinks to 3.
    buf = buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left)));
  }
  auto n = decode(buf);
  if (!n) {
    failure_ = n.error();
    return n;
  }
  if (*n == 0) finished_ = true;
  produced_ += *n;
  return n;
}

IoResult<std::size_t> StepReader::end_of_data() {
  if (options_.output_size && produced_ < *options_.output_size)
    return std::unexpected(stream_corrupt(options_.name, "the stream ends before the size the archive gives"));
  return 0;
}

IoResult<std::size_t> StepReader::decode(std::span<std::uint8_t> buf) {
  if (reset_pending_) {
    BROSK_TRY(decoder_.reset());
    reset_pending_ = false;
  }
  for (;;) {
    if (stream_ended_) {
      if (options_.framing == Framing::Single) return end_of_data();
      // Another member follows only when input is left; the end of the input ends the data.
      BROSK_TRY(fill());
      if (pos_ == end_) return end_of_data();
      BROSK_TRY(decoder_.reset());
      stream_ended_ = false;
    }
    BROSK_TRY(fill());
    const std::span<const std::uint8_t> in(buffer_.data() + pos_, end_ - pos_);
    auto step = decoder_.decode(in, buf, source_ended_);
    if (!step) return std::unexpected(std::move(step).error());
    pos_ += std::min(step->consumed, in.size());
    if (step->finished) stream_ended_ = true;
    if (step->produced > 0) return step->produced;
    // A member can finish without output; the top of the loop then chooses between the end and the
    // next member.
    if (step->finished) continue;
    if (step->consumed == 0) {
      if (source_ended_) return std::unexpected(stream_ended_early(options_.name));
      if (!in.empty()) return std::unexpected(stream_corrupt(options_.name, "compressed data cannot be decoded"));
    }
  }
}

IoError stream_ended_early(std::string_view format) {
  return IoError(IoErrorKind::UnexpectedEof,
                 std::string(format) + ": compressed data ended before the end of the stream");
}

IoError stream_corrupt(std::string_view format, std::string_view detail) {
  return IoError(IoErrorKind::InvalidData, std::string(format) + ": " + std::string(detail));
}

}  // namespace brosk
