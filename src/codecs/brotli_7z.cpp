/*
 * Decodes Brotli data, plain or framed, as a pull reader: read passes the caller's buffer to
 * decode, which runs a state machine until there is output, the end or an error. Detect picks the
 * form from the first bytes; framed data then alternate between FrameHeader and Stream, while a
 * plain stream goes through Stream once. These stages share one input buffer, in which the bytes
 * from pos_ up to end_ are loaded but not yet used, and fill tops it up from the source.
 */
#include "codecs/brotli_7z.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace brosk {
namespace {

constexpr std::size_t input_capacity = 1 << 16;
constexpr std::uint32_t frame_magic = 0x184D2A50;
constexpr std::size_t frame_header_size = 16;


IoError brotli_corrupt(std::string_view detail) {
  return IoError(IoErrorKind::InvalidData, "brotli: " + std::string(detail));
}
IoError brotli_early_end() {
  return IoError(IoErrorKind::UnexpectedEof, "brotli: compressed data ended before the end of the stream");
}

class Brotli7zReader final : public Reader {
 public:
  explicit Brotli7zReader(std::unique_ptr<Reader> source) : source_(std::move(source)), buffer_(input_capacity) {}
  ~Brotli7zReader() override {
    if (state_ != nullptr) BrotliDecoderDestroyInstance(state_);
  }
  Brotli7zReader(const Brotli7zReader&) = delete;
  Brotli7zReader& operator=(const Brotli7zReader&) = delete;

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // An empty buffer must not reach decode: a decoder with output waiting would ask for more room
    // and produce 0 bytes, which decode takes for the end of a stream, so its loop would never
    // stop.
    if (buf.empty()) return 0;
    if (failure_) return std::unexpected(*failure_);
    auto n = decode(buf);
    // After an error phase_ and the decoder may stand in the middle of a stream, so later reads
    // repeat the error instead of going on from there.
    if (!n) failure_ = n.error();
    return n;
  }

 private:
  enum class Phase : std::uint8_t { Detect, FrameHeader, Stream, Done };

  // Makes at least `want` bytes available (fewer only at the end of the source); returns how many are.
  IoResult<std::size_t> fill(std::size_t want) {
    // Callers want at most 16 bytes, so once the unused bytes are moved to the front there is free
    // room in the 64 KiB buffer, and a read of 0 can only mean the source's end.
    while (end_ - pos_ < want && !source_ended_) {
      if (pos_ != 0) {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      auto n = source_->read(std::span(buffer_).subspan(end_));
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        return std::unexpected(std::move(n).error());
      }
      if (*n == 0) source_ended_ = true;
      end_ += *n;
    }
    return end_ - pos_;
  }

  IoResult<void> start_stream(std::optional<std::uint32_t> size) {
    if (state_ != nullptr) BrotliDecoderDestroyInstance(state_);
    state_ = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (state_ == nullptr) return io_fail(IoErrorKind::Other, "brotli: cannot create a decoder");
    frame_left_ = size;
    phase_ = Phase::Stream;
    return {};
  }

  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) {
    for (;;) {
      switch (phase_) {
        case Phase::Done:
          return 0;
        case Phase::Detect: {
          auto have = fill(4);
          if (!have) return std::unexpected(std::move(have).error());
          // The magic is only looked at; pos_ stays, so FrameHeader sees the header from its first
          // byte. Input shorter than four bytes counts as a plain stream.
          framed_ = *have >= 4 && load_le32(buffer_.data() + pos_) == frame_magic;
          if (framed_) {
            phase_ = Phase::FrameHeader;
          } else if (auto ok = start_stream(std::nullopt); !ok) {
            return std::unexpected(std::move(ok).error());
          }
          break;
        }
        case Phase::FrameHeader: {
          auto have = fill(frame_header_size);
          if (!have) return std::unexpected(std::move(have).error());
          // No bytes at a frame boundary is the regular end; 1 to 15 bytes are a header cut short.
          if (*have == 0) {
            phase_ = Phase::Done;
            return 0;
          }
          if (*have < frame_header_size) return std::unexpected(brotli_early_end());
          const std::uint8_t* h = buffer_.data() + pos_;
          if (load_le32(h) != frame_magic || load_le32(h + 4) != 8 || h[12] != 'B' || h[13] != 'R')
            return std::unexpected(brotli_corrupt("damaged frame header"));
          const std::uint32_t size = load_le32(h + 8);
          pos_ += frame_header_size;
          if (auto ok = start_stream(size); !ok) return std::unexpected(std::move(ok).error());
          break;
        }
        case Phase::Stream: {
          auto n = decode_stream(buf);
          if (!n) return std::unexpected(std::move(n).error());
          if (*n != 0) return *n;
          break;  // the stream ended without more output: next frame, or the end
        }
      }
    }
  }

  // Output of the current stream; 0 once it has ended (and moves to the next phase).
  IoResult<std::size_t> decode_stream(std::span<std::uint8_t> buf) {
    for (;;) {
      auto have = fill(1);
      if (!have) return std::unexpected(std::move(have).error());
      std::size_t avail_in = *have;
      // The decoder is offered no byte beyond the current frame: with 100 left in the frame and
      // 300 loaded it gets 100, and if it uses 80, pos_ moves by 80 and frame_left_ falls to 20. A
      // plain stream has no such limit.
      if (frame_left_) avail_in = std::min<std::size_t>(avail_in, *frame_left_);
      const std::uint8_t* next_in = buffer_.data() + pos_;
      const std::size_t offered = avail_in;
      std::size_t avail_out = buf.size();
      std::uint8_t* next_out = buf.data();
      const BrotliDecoderResult result =
          BrotliDecoderDecompressStream(state_, &avail_in, &next_in, &avail_out, &next_out, nullptr);
      const std::size_t used = offered - avail_in;
      pos_ += used;
      if (frame_left_) *frame_left_ -= static_cast<std::uint32_t>(used);
      const std::size_t produced = buf.size() - avail_out;
      switch (result) {
        case BROTLI_DECODER_RESULT_ERROR:
          return std::unexpected(brotli_corrupt(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state_))));
        case BROTLI_DECODER_RESULT_SUCCESS:
          if (framed_) {
            if (*frame_left_ != 0) return std::unexpected(brotli_corrupt("a frame holds more than its stream"));
            phase_ = Phase::FrameHeader;
          } else {
            auto rest = fill(1);
            if (!rest) return std::unexpected(std::move(rest).error());
            if (*rest != 0) return std::unexpected(brotli_corrupt("data after the end of the stream"));
            phase_ = Phase::Done;
          }
          return produced;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
          return produced;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
          if (produced != 0) return produced;
          if (frame_left_ && *frame_left_ == 0) return std::unexpected(brotli_corrupt("a frame ends inside its stream"));
          // The end of the source counts as an error only after a call that had all the remaining
          // input and gave no output, so whatever the decoder still held has been delivered by
          // then. Otherwise the loop loads more input and tries again with buf untouched.
          if (avail_in == 0 && offered == *have && source_ended_) return std::unexpected(brotli_early_end());
          break;
      }
    }
  }

  std::unique_ptr<Reader> source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool source_ended_ = false;
  bool framed_ = false;
  Phase phase_ = Phase::Detect;
  std::optional<std::uint32_t> frame_left_;
  BrotliDecoderState* state_ = nullptr;
  std::optional<IoError> failure_;
};

}  // namespace

std::unique_ptr<Reader> make_brotli_7z_decoder(std::unique_ptr<Reader> source) {
  return std::make_unique<Brotli7zReader>(std::move(source));
}

}  // namespace brosk
