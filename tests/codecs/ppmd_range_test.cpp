// The range decoders on their own, against small encoders written here, and the variant H model driven
// by the carryless decoder (the pairing of RAR 2.9-4.x text blocks, for which no encoder is at hand).
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "codecs/ppmd_h.hpp"
#include "codecs/ppmd_range.hpp"

namespace brosk::ppmd {
namespace {

class SpanFeed final : public ByteFeed {
 public:
  explicit SpanFeed(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool ran_short() const { return short_; }

 protected:
  std::uint8_t refill() override {
    if (given_ || bytes_.empty()) {
      short_ = true;
      return 0;
    }
    given_ = true;
    set_window(bytes_.data() + 1, bytes_.data() + bytes_.size());
    return bytes_[0];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool given_ = false;
  bool short_ = false;
};

// The carryless encoder of PPMd variant I and RAR.
class CarrylessEncoder {
 public:
  void encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += start * range_;
    range_ *= size;
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= range_top) {
        if (range_ >= range_bottom) break;
        range_ = (0 - low_) & (range_bottom - 1);
      }
      out.push_back(static_cast<std::uint8_t>(low_ >> 24));
      range_ <<= 8;
      low_ <<= 8;
    }
  }
  void flush() {
    for (int i = 0; i < 4; ++i, low_ <<= 8) out.push_back(static_cast<std::uint8_t>(low_ >> 24));
  }
  std::vector<std::uint8_t> out;

 private:
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
};

// The coder of 7z's PPMd method (a carry through a cached byte).
class SevenZipEncoder {
 public:
  void encode(std::uint32_t start, std::uint32_t size, std::uint32_t total) {
    range_ /= total;
    low_ += static_cast<std::uint64_t>(start) * range_;
    range_ *= size;
    normalize();
  }
  void encode_binary(std::uint32_t size0, bool first) {
    const std::uint32_t bound = (range_ >> binary_bits) * size0;
    if (first) {
      range_ = bound;
    } else {
      low_ += bound;
      range_ -= bound;
    }
    normalize();
  }
  void flush() {
    for (int i = 0; i < 5; ++i) shift_low();
  }
  std::vector<std::uint8_t> out;

 private:
  void normalize() {
    while (range_ < range_top) {
      range_ <<= 8;
      shift_low();
    }
  }
  void shift_low() {
    if (static_cast<std::uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
      std::uint8_t carry = static_cast<std::uint8_t>(low_ >> 32);
      std::uint8_t byte = cache_;
      do {
        out.push_back(static_cast<std::uint8_t>(byte + carry));
        byte = 0xFF;
      } while (--cache_size_ != 0);
      cache_ = static_cast<std::uint8_t>(low_ >> 24);
    }
    ++cache_size_;
    low_ = static_cast<std::uint32_t>(low_) << 8;
  }
  std::uint64_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFFFF;
  std::uint8_t cache_ = 0;
  std::uint64_t cache_size_ = 1;
};

struct Step {
  bool binary;
  std::uint32_t start, size, total;  // for binary steps: size = odds of the first side, start = 0/1 (side)
};

std::vector<Step> random_steps(std::uint64_t seed, std::size_t count) {
  std::mt19937_64 rng(seed);
  std::vector<Step> steps;
  for (std::size_t i = 0; i < count; ++i) {
    if (rng() % 3 == 0) {
      steps.push_back({true, static_cast<std::uint32_t>(rng() % 2), static_cast<std::uint32_t>(95 + rng() % 16000), 0});
    } else {
      const std::uint32_t total = 1 + static_cast<std::uint32_t>(rng() % 0x7FFF);
      const std::uint32_t start = static_cast<std::uint32_t>(rng() % total);
      const std::uint32_t size = 1 + static_cast<std::uint32_t>(rng() % (total - start));
      steps.push_back({false, start, size, total});
    }
  }
  return steps;
}

template <class Decoder>
void expect_decodes(const std::vector<std::uint8_t>& stream, const std::vector<Step>& steps) {
  SpanFeed feed(stream);
  Decoder rc(feed);
  ASSERT_TRUE(rc.init());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.binary) {
      ASSERT_EQ(rc.decode_binary(s.size), s.start == 0) << i;
    } else {
      ASSERT_TRUE(rc.total_fits(s.total));
      const std::uint32_t count = rc.threshold(s.total);
      ASSERT_GE(count, s.start) << i;
      ASSERT_LT(count, s.start + s.size) << i;
      rc.decode(s.start, s.size);
    }
  }
  EXPECT_FALSE(feed.ran_short());
}

TEST(RangeDecoders, CarrylessDecodesWhatItsEncoderWrote) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const auto steps = random_steps(seed, 20000);
    CarrylessEncoder enc;
    for (const Step& s : steps) {
      if (s.binary) {
        // A binary step is an interval of a 2^14 total: [0, odds) or [odds, 2^14).
        if (s.start == 0) enc.encode(0, s.size, 1u << binary_bits);
        else enc.encode(s.size, (1u << binary_bits) - s.size, 1u << binary_bits);
      } else {
        enc.encode(s.start, s.size, s.total);
      }
    }
    enc.flush();
    expect_decodes<CarrylessRangeDecoder>(enc.out, steps);
  }
}

TEST(RangeDecoders, SevenZipDecodesWhatItsEncoderWrote) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    const auto steps = random_steps(seed, 20000);
    SevenZipEncoder enc;
    for (const Step& s : steps) {
      if (s.binary) {
        enc.encode_binary(s.size, s.start == 0);
      } else {
        enc.encode(s.start, s.size, s.total);
      }
    }
    enc.flush();
    ASSERT_EQ(enc.out[0], 0);
    expect_decodes<SevenZipRangeDecoder>(enc.out, steps);
  }
}

TEST(RangeDecoders, StartsThatNoEncoderWritesAreRefused) {
  const std::vector<std::uint8_t> ones(8, 0xFF);
  SpanFeed feed1(ones);
  EXPECT_FALSE(CarrylessRangeDecoder(feed1).init());
  SpanFeed feed2(ones);
  EXPECT_FALSE(SevenZipRangeDecoder(feed2).init());  // the first byte must be zero
  const std::vector<std::uint8_t> zero_then_ones{0, 0xFF, 0xFF, 0xFF, 0xFF};
  SpanFeed feed3(zero_then_ones);
  EXPECT_FALSE(SevenZipRangeDecoder(feed3).init());
}

// Without a RAR encoder the model is held to what must hold for any input: every symbol is a byte or
// one of the two end values, nothing is read or written out of bounds (sanitizer build), the model
// fills its small memory and starts over again and again, and the same bytes give the same symbols.
// Noise ends a block within a few thousand symbols, so the run goes on block after block, as RAR does.
TEST(PpmdHWithCarrylessCoder, AnyInputGivesBytesOrACleanStop) {
  for (const unsigned order : {2u, 6u, 16u, 64u}) {
    std::mt19937_64 rng(order);
    std::vector<std::uint8_t> noise(1 << 18);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    std::vector<int> first_run;
    for (int run = 0; run < 2; ++run) {
      auto model = PpmdH::create(PpmdH::min_memory);
      ASSERT_TRUE(model);
      SpanFeed feed(noise);
      std::vector<int> symbols;
      while (!feed.ran_short()) {
        (*model)->restart(order);
        CarrylessRangeDecoder rc(feed);
        rc.init();
        for (int s = 0; s >= 0 && !feed.ran_short();) {
          s = (*model)->decode_symbol(rc);
          ASSERT_TRUE((s >= 0 && s <= 255) || s == PpmdH::end_mark || s == PpmdH::data_error) << s;
          symbols.push_back(s);
        }
      }
      EXPECT_GT(symbols.size(), 50000u) << order;
      if (run == 0) {
        first_run = std::move(symbols);
      } else {
        EXPECT_EQ(symbols, first_run) << order;
      }
    }
  }
}

// The model restarts with a new order without being made again, as RAR blocks may ask.
TEST(PpmdHWithCarrylessCoder, RestartResetsTheModel) {
  auto model = PpmdH::create(1 << 20);
  ASSERT_TRUE(model);
  std::vector<std::uint8_t> noise(4096, 0x5A);
  auto decode = [&](unsigned order) {
    (*model)->restart(order);
    SpanFeed feed(noise);
    CarrylessRangeDecoder rc(feed);
    rc.init();
    std::vector<int> out;
    for (int i = 0; i < 2000; ++i) out.push_back((*model)->decode_symbol(rc));
    return out;
  };
  const auto a = decode(8);
  decode(3);
  EXPECT_EQ(decode(8), a);
}

}  // namespace
}  // namespace brosk::ppmd
