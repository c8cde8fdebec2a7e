#include "formats/rar/rar29_ppm.hpp"

#include "codecs/ppmd_h.hpp"
#include "codecs/ppmd_range.hpp"

namespace brosk::rar {
namespace {

// The range coder reads whole bytes straight from the stream's bit input (which is byte-aligned while
// a PPMd block runs). The input is rebound per entry: in solid archives the coder's state carries on
// into the next entry's bytes.
class BitFeed final : public ppmd::ByteFeed {
 public:
  void bind(BitInput* in) { in_ = in; }
  bool failed() const { return failed_; }

 protected:
  std::uint8_t refill() override {
    if (in_ == nullptr) return 0;
    if (in_->needs_refill() && !in_->refill()) failed_ = true;
    return static_cast<std::uint8_t>(in_->bits(8));
  }

 private:
  BitInput* in_ = nullptr;
  bool failed_ = false;
};

}  // namespace

struct Rar29Ppm::Impl {
  BitFeed feed;
  ppmd::CarrylessRangeDecoder coder{feed};
  std::unique_ptr<ppmd::PpmdH> model;
  std::uint32_t memory = 0;
  bool usable = false;
};

Rar29Ppm::Rar29Ppm() : impl_(std::make_unique<Impl>()) {}
Rar29Ppm::~Rar29Ppm() = default;

RarResult<void> Rar29Ppm::start_block(BitInput& in, int& escape, std::uint64_t memory_cap) {
  Impl& s = *impl_;
  s.feed.bind(&in);
  s.usable = false;
  const unsigned flags = in.bits(8);
  const bool reset = (flags & 0x20) != 0;
  unsigned megabytes = 0;
  if (reset) megabytes = in.bits(8);
  if (flags & 0x40) escape = static_cast<int>(in.bits(8));
  if (!reset && !s.model) return rar_damaged("a PPMd block continues a model that was never started");
  if (!s.coder.init()) return rar_damaged("the compressed data are damaged");
  if (reset) {
    unsigned order = (flags & 0x1F) + 1;
    if (order > 16) order = 16 + (order - 16) * 3;
    if (order < ppmd::PpmdH::min_order) return rar_damaged("the compressed data are damaged");
    const std::uint64_t memory = std::uint64_t{megabytes + 1} << 20;
    if (memory > memory_cap) return rar_damaged("the PPMd model is larger than this reader allows");
    if (!s.model || s.memory != memory) {
      s.model.reset();
      auto model = ppmd::PpmdH::create(static_cast<std::uint32_t>(memory));
      if (!model) return rar_damaged("not enough memory for the PPMd model");
      s.model = std::move(*model);
      s.memory = static_cast<std::uint32_t>(memory);
    }
    s.model->restart(order);
  }
  s.usable = true;
  return {};
}

int Rar29Ppm::decode(BitInput& in) {
  Impl& s = *impl_;
  if (!s.usable) return -1;
  s.feed.bind(&in);
  const int symbol = s.model->decode_symbol(s.coder);
  if (symbol < 0 || s.feed.failed() || s.coder.broken()) {
    // A model that met damaged data is in no defined state: only a new block may start it again.
    s.usable = false;
    return -1;
  }
  return symbol;
}

}  // namespace brosk::rar
