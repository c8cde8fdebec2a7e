#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/test_support.hpp"
#include "volumes/buffered_reader.hpp"
#include "volumes/seek_origin.hpp"

namespace brosk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A memory source that records what is asked of it and can be told to fail.
class CountingReader final : public SeekReader {
 public:
  explicit CountingReader(const Bytes& data) : inner_(data) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    ++reads;
    if (fail_next_read) {
      fail_next_read = false;
      return io_fail(IoErrorKind::InvalidData, "disk trouble");
    }
    auto n = inner_.read(buf);
    if (n) bytes += *n;
    return n;
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override {
    ++seeks;
    return inner_.seek(offset);
  }
  IoResult<std::uint64_t> length() override { return inner_.length(); }
  std::uint64_t position() const override { return inner_.position(); }

  int reads = 0;
  int seeks = 0;
  std::uint64_t bytes = 0;
  bool fail_next_read = false;

 private:
  MemoryReader inner_;
};

struct Fixture {
  explicit Fixture(std::size_t size, std::size_t capacity) : data(test::random_bytes(size, 3)) {
    auto owned = std::make_unique<CountingReader>(data);
    source = owned.get();
    reader = std::make_unique<BufferedReader>(std::move(owned), capacity);
  }
  Bytes read(std::size_t count) {
    Bytes out(count);
    auto n = reader->read(out);
    EXPECT_TRUE(n);
    out.resize(n ? *n : 0);
    return out;
  }
  Bytes slice(std::size_t from, std::size_t count) const {
    return Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                 data.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  Bytes data;
  CountingReader* source;
  std::unique_ptr<BufferedReader> reader;
};

TEST(BufferedReader, TheArchiveBufferIsOneMebibyte) {
  const Bytes data(10);
  BufferedReader reader(std::make_unique<MemoryReader>(data));
  EXPECT_EQ(reader.capacity(), 1u << 20);
}

TEST(BufferedReader, ASeekInsideTheBufferKeepsIt) {
  Fixture f(10'000, 1000);
  EXPECT_EQ(f.read(100), f.slice(0, 100));
  ASSERT_EQ(f.source->reads, 1);
  EXPECT_EQ(f.source->bytes, 1000u);

  // Backwards, forwards, to the very start and the very end of what is buffered: no new inner work.
  for (std::uint64_t to : {10u, 900u, 0u, 999u, 500u}) {
    ASSERT_EQ(*f.reader->seek(to), to);
    EXPECT_EQ(f.reader->position(), to);
    EXPECT_EQ(f.read(1), f.slice(to, 1)) << to;
  }
  EXPECT_EQ(*seek_from(*f.reader, SeekOrigin::Current, -300), 201u);
  EXPECT_EQ(f.read(50), f.slice(201, 50));
  EXPECT_EQ(f.source->reads, 1);
  EXPECT_EQ(f.source->seeks, 0);
  EXPECT_EQ(f.source->bytes, 1000u);

  // The end of the buffered range is still inside it; the next read refills from there.
  ASSERT_TRUE(f.reader->seek(1000));
  EXPECT_EQ(f.source->seeks, 0);
  EXPECT_EQ(f.read(10), f.slice(1000, 10));
  EXPECT_EQ(f.source->reads, 2);
}

TEST(BufferedReader, ASeekOutsideTheBufferGoesToTheSourceAtOnce) {
  Fixture f(10'000, 1000);
  f.read(10);
  ASSERT_EQ(*f.reader->seek(5000), 5000u);
  EXPECT_EQ(f.source->seeks, 1);
  EXPECT_EQ(f.source->position(), 5000u);
  EXPECT_EQ(f.read(10), f.slice(5000, 10));
  // Back before the new buffer: the old range is gone, so the source is asked again.
  ASSERT_TRUE(f.reader->seek(5));
  EXPECT_EQ(f.source->seeks, 2);
  EXPECT_EQ(f.read(10), f.slice(5, 10));
  // A seek the source refuses changes nothing.
  EXPECT_FALSE(f.reader->seek(20'000));
  EXPECT_EQ(f.reader->position(), 15u);
  EXPECT_EQ(f.read(5), f.slice(15, 5));
}

TEST(BufferedReader, LargeReadsGoStraightToTheSource) {
  Fixture f(10'000, 1000);
  EXPECT_EQ(f.read(3000), f.slice(0, 3000));
  EXPECT_EQ(f.source->bytes, 3000u);
  EXPECT_EQ(f.read(10), f.slice(3000, 10));
  // Whatever is buffered is handed out first, even to a large read.
  EXPECT_EQ(f.read(5000), f.slice(3010, 990));
  EXPECT_EQ(f.read(20'000), f.slice(4000, 6000));
  EXPECT_EQ(f.read(20'000), Bytes{});
  EXPECT_EQ(f.reader->position(), 10'000u);
}

TEST(BufferedReader, SourceErrorsPassThroughAndLeaveThePosition) {
  Fixture f(5000, 1000);
  f.read(1000);
  f.source->fail_next_read = true;
  Bytes buf(10);
  auto n = f.reader->read(buf);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().message(), "disk trouble");
  EXPECT_EQ(f.reader->position(), 1000u);
  EXPECT_EQ(f.read(10), f.slice(1000, 10));
}

TEST(BufferedReader, MixedSeeksAndReadsMatchTheData) {
  Fixture f(50'000, 4096);
  std::uint64_t state = 12345;
  auto next = [&](std::uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  for (int i = 0; i < 2000; ++i) {
    // Half the time a short step back, which usually stays inside the buffer.
    const std::uint64_t pos = f.reader->position();
    const std::uint64_t at = next(2) == 0 ? pos - std::min<std::uint64_t>(pos, next(5000)) : next(50'001);
    ASSERT_TRUE(f.reader->seek(at));
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(next(9000), 50'000 - at));
    Bytes got(want);
    ASSERT_TRUE(read_full(*f.reader, got));
    ASSERT_EQ(got, f.slice(at, want)) << "at " << at;
  }
}

}  // namespace
}  // namespace brosk
