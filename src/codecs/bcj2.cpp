/*
 * Rebuilds x86 code by copying the main stream and putting branch targets back behind the opcodes
 * that a range-coded decision marks as converted. A read goes through produce, which stops at a
 * branch opcode, asks decode_decision and, on a yes, takes four bytes from the call or jump
 * stream. The output position, the previous byte and a half-delivered address outlive each read,
 * so the caller's buffer sizes do not change the result.
 */
#include "codecs/bcj2.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace brosk {
namespace {

constexpr std::size_t input_capacity = 1 << 16;
constexpr std::uint32_t top = 1u << 24;
constexpr unsigned model_bits = 11;
constexpr unsigned move_bits = 5;

IoError bcj2_early_end() {
  return IoError(IoErrorKind::UnexpectedEof, "bcj2: compressed data ended before the end of the stream");
}

// One input, read in chunks.
class Input {
 public:
  explicit Input(std::unique_ptr<Reader> reader) : reader_(std::move(reader)), buffer_(input_capacity) {}

  // Makes sure bytes are buffered; false once the input has ended.
  IoResult<bool> fill() {
    // Buffered bytes are used up before the next read, which overwrites the buffer from its start;
    // pointers from data() hold until then.
    if (pos_ < end_) return true;
    if (ended_) return false;
    for (;;) {
      auto n = reader_->read(buffer_);
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        return std::unexpected(std::move(n).error());
      }
      pos_ = 0;
      end_ = *n;
      if (*n == 0) ended_ = true;
      return *n != 0;
    }
  }
  // The next byte; UnexpectedEof when the input has none.
  IoResult<std::uint8_t> byte() {
    auto more = fill();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return std::unexpected(bcj2_early_end());
    return buffer_[pos_++];
  }
  const std::uint8_t* data() const { return buffer_.data() + pos_; }
  std::size_t available() const { return end_ - pos_; }
  void consume(std::size_t n) { pos_ += n; }

 private:
  std::unique_ptr<Reader> reader_;
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The first mask matches E8 and E9; the second test matches 80 to 8F after 0F, the two-byte
// conditional jumps.
bool is_branch(std::uint8_t prev, std::uint8_t b) { return (b & 0xFE) == 0xE8 || (prev == 0x0F && (b & 0xF0) == 0x80); }

class Bcj2Reader final : public Reader {
 public:
  Bcj2Reader(std::array<std::unique_ptr<Reader>, 4> inputs, std::uint64_t unpacked_size)
      : main_(std::move(inputs[0])), call_(std::move(inputs[1])), jump_(std::move(inputs[2])),
        rc_(std::move(inputs[3])), left_(unpacked_size), size_(unpacked_size) {
    std::fill(std::begin(probs_), std::end(probs_), static_cast<std::uint16_t>(1u << (model_bits - 1)));
  }

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    if (failure_) return std::unexpected(*failure_);
    // Capped at what is left, so once left_ is 0 produce gets an empty span and the read returns
    // 0, the end of the stream.
    auto n = produce(buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_))));
    if (!n) {
      failure_ = n.error();
      return std::unexpected(std::move(n).error());
    }
    left_ -= *n;
    return *n;
  }

 private:
  IoResult<std::size_t> produce(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      if (pending_count_ != 0) {
        // The rest of a converted address.
        while (pending_count_ != 0 && done < out.size()) {
          // Lowest byte first: 0x12345678 goes out as 78 56 34 12. If the buffer ends after two
          // bytes, the count stays at 2 and the next read goes on with a shift of 16.
          out[done++] = static_cast<std::uint8_t>(pending_ >> (8 * (4 - pending_count_)));
          --pending_count_;
        }
        continue;
      }
      auto more = main_.fill();
      if (!more) return std::unexpected(std::move(more).error());
      if (!*more) return std::unexpected(bcj2_early_end());
      // Plain bytes up to and including the next branch opcode.
      const std::uint8_t* src = main_.data();
      const std::size_t limit = std::min(main_.available(), out.size() - done);
      std::size_t i = 0;
      bool branch = false;
      std::uint8_t prev = prev_;
      while (i < limit) {
        const std::uint8_t b = src[i];
        out[done + i] = b;
        ++i;
        if (is_branch(prev, b)) {
          branch = true;
          break;
        }
        prev = b;
      }
      main_.consume(i);
      done += i;
      position_ += i;
      if (!branch) {
        prev_ = prev;
        continue;
      }
      // Still readable after consume, which moves an index and leaves the bytes alone; i is at
      // least 1 because a branch was found.
      const std::uint8_t opcode = src[i - 1];
      // An opcode that ends the output has no decision coded after it.
      if (position_ == size_) {
        prev_ = opcode;
        continue;
      }
      // E8 has one probability per preceding byte, so 90 E8 uses index 2 + 144 = 146; all E9 share
      // index 1 and all conditional jumps index 0. The loop breaks before updating prev, so it is
      // still the byte before the opcode.
      auto converted = decode_decision(opcode == 0xE8 ? 2u + prev : (opcode == 0xE9 ? 1u : 0u));
      if (!converted) return std::unexpected(std::move(converted).error());
      if (!*converted) {
        prev_ = opcode;
        continue;
      }
      Input& targets = opcode == 0xE8 ? call_ : jump_;
      std::uint32_t target = 0;
      for (int k = 0; k < 4; ++k) {
        auto b = targets.byte();
        if (!b) return std::unexpected(std::move(b).error());
        target = (target << 8) | *b;
      }
      // x86 counts a branch from the end of its instruction, so the four address bytes are added
      // first. With the opcode at 0x100 and target 0x200, position_ becomes 0x105 and the stored
      // distance is 0xFB.
      position_ += 4;
      pending_ = target - static_cast<std::uint32_t>(position_);
      pending_count_ = 4;
      prev_ = static_cast<std::uint8_t>(pending_ >> 24);
    }
    return done;
  }

  IoResult<bool> decode_decision(unsigned index) {
    // Started at the first decision, so output without any leaves the fourth input unread.
    if (!rc_started_) {
      rc_started_ = true;
      range_ = 0xFFFFFFFF;
      code_ = 0;
      for (int k = 0; k < 5; ++k) {
        auto b = rc_.byte();
        if (!b) return std::unexpected(std::move(b).error());
        if (k == 0 && *b != 0) return io_fail(IoErrorKind::InvalidData, "bcj2: the range-coded stream is damaged");
        code_ = (code_ << 8) | *b;
      }
      // Decoding needs code_ below range_, and this value would equal the starting range.
      if (code_ == 0xFFFFFFFF) return io_fail(IoErrorKind::InvalidData, "bcj2: the range-coded stream is damaged");
    }
    // One byte is enough: probabilities stay within 31 to 2017 of 2048, so a single shift brings
    // the range back to at least top.
    if (range_ < top) {
      auto b = rc_.byte();
      if (!b) return std::unexpected(std::move(b).error());
      range_ <<= 8;
      code_ = (code_ << 8) | *b;
    }
    std::uint16_t& p = probs_[index];
    // Splits the range by the chance of "not converted". At the starting 1024 of 2048 the halves
    // are about equal; a no then moves p to 1056, a yes to 992.
    const std::uint32_t bound = (range_ >> model_bits) * p;
    if (code_ < bound) {
      range_ = bound;
      p = static_cast<std::uint16_t>(p + (((1u << model_bits) - p) >> move_bits));
      return false;
    }
    range_ -= bound;
    code_ -= bound;
    p = static_cast<std::uint16_t>(p - (p >> move_bits));
    return true;
  }

  Input main_;
  Input call_;
  Input jump_;
  Input rc_;
  std::uint64_t left_;
  const std::uint64_t size_;
  std::uint64_t position_ = 0;  // bytes of output so far, converted addresses included
  std::uint8_t prev_ = 0;
  std::uint32_t pending_ = 0;
  unsigned pending_count_ = 0;
  bool rc_started_ = false;
  std::uint32_t range_ = 0;
  std::uint32_t code_ = 0;
  std::uint16_t probs_[2 + 256];
  // Set by the first failed read and returned by later non-empty ones, since the inputs have by
  // then moved past the output delivered.
  std::optional<IoError> failure_;
};

}  // namespace

std::unique_ptr<Reader> make_bcj2_decoder(std::array<std::unique_ptr<Reader>, 4> inputs, std::uint64_t unpacked_size) {
  return std::make_unique<Bcj2Reader>(std::move(inputs), unpacked_size);
}

}  // namespace brosk
