#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <vector>

#include "codecs/gzip_header.hpp"
#include "codecs/inflate.hpp"
#include "codecs/inflate_backends.hpp"

namespace brosk {
namespace {

// One call of isal_inflate over in and out, each cut to the 1 GiB that its 32-bit counters can carry:
// how much of each it used, and its return code.
struct IsalStep {
  int rc;
  std::size_t consumed;
  std::size_t produced;
};

IsalStep run_isal_step(inflate_state& s, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  constexpr std::size_t step_limit = 1u << 30;
  s.next_in = const_cast<std::uint8_t*>(in.data());
  s.avail_in = static_cast<std::uint32_t>(std::min(in.size(), step_limit));
  s.next_out = out.data();
  s.avail_out = static_cast<std::uint32_t>(std::min(out.size(), step_limit));
  const std::uint32_t in_before = s.avail_in;
  const std::uint32_t out_before = s.avail_out;
  const int rc = isal_inflate(&s);
  return {rc, in_before - s.avail_in, out_before - s.avail_out};
}

class IsalInflater final : public StepDecoder {
 public:
  IsalInflater() : state_(std::make_unique<inflate_state>()) { start(); }

  IoResult<void> reset() override {
    start();
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    if (finished_) return DecodeStep{.finished = true};
    inflate_state& s = *state_;
    const IsalStep ran = run_isal_step(s, in, out);
    if (ran.rc < 0) return io_fail(IoErrorKind::InvalidData, "deflate: damaged data");
    DecodeStep step{.consumed = ran.consumed, .produced = ran.produced};
    if (s.block_state == ISAL_BLOCK_FINISH) {
      finished_ = true;
      step.finished = true;
      // Whole bytes the decoder loaded ahead into its bit buffer but did not use.
      step.overread = static_cast<std::size_t>(std::max(s.read_in_length, 0) / 8);
    }
    return step;
  }

 private:
  void start() {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_DEFLATE;
    finished_ = false;
  }

  std::unique_ptr<inflate_state> state_;
  bool finished_ = false;
};

// One gzip member at a time: the header parsed here (ISA-L's own parse refuses some headers that arrive
// in small pieces), then ISA-L decodes the DEFLATE data and checks the CRC-32 and size trailer. It loads
// input up to eight bytes ahead of what it has decoded; bytes it took past a member's trailer are handed
// back (as unconsumed input of this step, or kept for the next member when an earlier step took them),
// so that the next member, or the data after the last one, starts where the trailer ends.
class IsalGzipMember final : public StepDecoder {
 public:
  IsalGzipMember() : state_(std::make_unique<inflate_state>()) { start(); }

  IoResult<void> reset() override {
    start();
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool input_ends) override {
    if (finished_) return DecodeStep{.finished = true};
    DecodeStep step;
    if (carry_used_ < carry_.size()) {
      // What the previous member read ahead comes first; a member never ends within those few bytes.
      auto first = run(std::span<const std::uint8_t>(carry_).subspan(carry_used_), out);
      if (!first) return first;
      carry_used_ += first->consumed;
      step.produced = first->produced;
      out = out.subspan(first->produced);
      if (carry_used_ < carry_.size() || out.empty()) return step;
    }
    auto rest = run(in, out);
    if (!rest) return rest;
    step.consumed = rest->consumed;
    step.produced += rest->produced;
    if (!finished_) return step;
    step.finished = true;
    std::size_t ahead = static_cast<std::size_t>(std::max(state_->read_in_length, 0) / 8);
    const std::size_t back = std::min(ahead, step.consumed);
    step.consumed -= back;
    ahead -= back;
    // Read ahead in an earlier step: the first `ahead` bytes of the bit buffer, before those given back.
    std::vector<std::uint8_t> kept;
    for (std::size_t i = 0; i < ahead; ++i) kept.push_back(static_cast<std::uint8_t>(state_->read_in >> (8 * i)));
    carry_ = std::move(kept);
    carry_used_ = 0;
    if (!carry_.empty() && input_ends && step.consumed == in.size())
      return io_fail(IoErrorKind::InvalidData, "gzip: data after the last member");
    return step;
  }

 private:
  void start() {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP_NO_HDR_VER;
    header_.restart();
    finished_ = false;
  }

  // Header bytes first, then the data and trailer through ISA-L.
  IoResult<DecodeStep> run(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    DecodeStep step;
    if (!header_.done()) {
      auto taken = header_.take(in);
      if (!taken) return std::unexpected(std::move(taken).error());
      step.consumed = *taken;
      in = in.subspan(*taken);
      if (!header_.done()) return step;
    }
    inflate_state& s = *state_;
    const IsalStep ran = run_isal_step(s, in, out);
    switch (ran.rc) {
      case ISAL_DECOMP_OK:
      case ISAL_END_INPUT:
      case ISAL_OUT_OVERFLOW: break;
      case ISAL_INCORRECT_CHECKSUM: return io_fail(IoErrorKind::InvalidData, "gzip: incorrect data check");
      default: return io_fail(IoErrorKind::InvalidData, "gzip: damaged data");
    }
    if (s.block_state == ISAL_BLOCK_FINISH) finished_ = true;
    step.consumed += ran.consumed;
    step.produced = ran.produced;
    return step;
  }

  std::unique_ptr<inflate_state> state_;
  GzipHeaderParser header_;
  bool finished_ = false;
  std::vector<std::uint8_t> carry_;
  std::size_t carry_used_ = 0;
};

}  // namespace

std::unique_ptr<StepDecoder> make_isal_inflater() { return std::make_unique<IsalInflater>(); }

std::unique_ptr<StepDecoder> make_isal_gzip_member() { return std::make_unique<IsalGzipMember>(); }

std::uint32_t isal_crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const std::size_t n = std::min<std::size_t>(data.size(), 1u << 30);
    crc = crc32_gzip_refl(crc, data.data(), n);
    data = data.subspan(n);
  }
  return crc;
}

}  // namespace brosk
