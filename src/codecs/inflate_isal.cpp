#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>

#include "codecs/inflate.hpp"
#include "codecs/inflate_backends.hpp"

namespace brosk {
namespace {

class IsalInflater final : public StepDecoder {
 public:
  IsalInflater() : state_(std::make_unique<inflate_state>()) { start(); }

  IoResult<void> reset() override {
    start();
    return {};
  }

  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    if (finished_) return DecodeStep{.finished = true};
    constexpr std::size_t step_limit = 1u << 30;
    inflate_state& s = *state_;
    s.next_in = const_cast<std::uint8_t*>(in.data());
    s.avail_in = static_cast<std::uint32_t>(std::min(in.size(), step_limit));
    s.next_out = out.data();
    s.avail_out = static_cast<std::uint32_t>(std::min(out.size(), step_limit));
    const std::uint32_t in_before = s.avail_in;
    const std::uint32_t out_before = s.avail_out;
    int rc = isal_inflate(&s);
    if (rc < 0) return io_fail(IoErrorKind::InvalidData, "deflate: damaged data");
    DecodeStep step{.consumed = in_before - s.avail_in, .produced = out_before - s.avail_out};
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

}  // namespace

std::unique_ptr<StepDecoder> make_isal_inflater() { return std::make_unique<IsalInflater>(); }

std::uint32_t isal_crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const std::size_t n = std::min<std::size_t>(data.size(), 1u << 30);
    crc = crc32_gzip_refl(crc, data.data(), n);
    data = data.subspan(n);
  }
  return crc;
}

}  // namespace brosk
