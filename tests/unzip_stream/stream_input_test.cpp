// The sliding buffer over the chunk channel: requests that straddle chunks, the end of the input, growth
// only for a request larger than the buffer, bytes handed back after a compaction, and the release of
// the receiving end.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "core/channel.hpp"
#include "unzip_stream/stream_input.hpp"

namespace brosk {
namespace {

// Bytes 0, 1, 2, ... (mod 251) queued as chunks of the given sizes; the sender is gone afterwards.
ChunkInput queued(const std::vector<std::size_t>& sizes, std::size_t* total = nullptr) {
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  std::size_t at = 0;
  for (std::size_t n : sizes) {
    PlainChunk chunk(n);
    for (auto& b : chunk) b = static_cast<std::uint8_t>(at++ % 251);
    EXPECT_TRUE(sender.send(std::move(chunk)));
  }
  if (total) *total = at;
  return ChunkInput{std::move(receiver), {}, 0};
}

bool counts_from(std::span<const std::uint8_t> bytes, std::size_t first) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != static_cast<std::uint8_t>((first + i) % 251)) return false;
  return true;
}

TEST(StreamInput, TakesAcrossChunksOfAnySize) {
  const std::vector<std::vector<std::size_t>> plans = {
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {0, 3, 0, 0, 17, 2, 0, 18},
      {40},
      {39, 1},
  };
  for (const auto& plan : plans) {
    StreamInput input(queued(plan));
    std::size_t at = 0;
    for (std::size_t n : {4u, 26u, 0u, 7u, 3u}) {
      auto bytes = input.take(n);
      ASSERT_TRUE(bytes) << at;
      ASSERT_EQ(bytes->size(), n);
      EXPECT_TRUE(counts_from(*bytes, at)) << at;
      at += n;
    }
    EXPECT_FALSE(input.fill(1));
    EXPECT_TRUE(input.ended());
  }
}

TEST(StreamInput, TheEndOfTheInputIsTheStructureMessage) {
  StreamInput input(queued({10, 5}));
  ASSERT_TRUE(input.take(12));
  auto short_take = input.take(4);
  ASSERT_FALSE(short_take);
  EXPECT_EQ(short_take.error().kind(), ArchiveError::Kind::Message);
  EXPECT_EQ(short_take.error().text(), "damaged archive: unexpected ZIP structure");
  // What did arrive stays available.
  EXPECT_EQ(input.available().size(), 3u);
  EXPECT_TRUE(counts_from(input.available(), 12));
}

TEST(StreamInput, APendingChunkIsReadFromItsOffset) {
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  ASSERT_TRUE(sender.send(PlainChunk{7, 8, 9}));
  sender.close();
  StreamInput input(ChunkInput{std::move(receiver), PlainChunk{1, 2, 3, 4, 5, 6}, 4});
  auto bytes = input.take(5);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes->begin(), bytes->end()), (std::vector<std::uint8_t>{5, 6, 7, 8, 9}));
}

// The buffer starts at 2 MiB, slides while requests fit, and doubles only for one request larger than
// itself: a 16 MiB request (the largest small entry) leaves it at exactly 16 MiB.
TEST(StreamInput, GrowsOnlyForARequestLargerThanItself) {
  std::size_t total = 0;
  StreamInput input(queued(std::vector<std::size_t>(40, 1 << 20), &total));
  EXPECT_EQ(input.buffer_length(), 2u << 20);
  std::size_t at = 0;
  for (int i = 0; i < 8; ++i) {
    auto bytes = input.take((1 << 20) + 3);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(counts_from(*bytes, at));
    at += bytes->size();
  }
  EXPECT_EQ(input.buffer_length(), 2u << 20);
  auto big = input.take(3u << 20);
  ASSERT_TRUE(big);
  EXPECT_TRUE(counts_from(*big, at));
  at += big->size();
  EXPECT_EQ(input.buffer_length(), 4u << 20);
  auto largest = input.take(16u << 20);
  ASSERT_TRUE(largest);
  EXPECT_TRUE(counts_from(*largest, at));
  at += largest->size();
  EXPECT_EQ(input.buffer_length(), 16u << 20);
  auto rest = input.take(total - at);
  ASSERT_TRUE(rest);
  EXPECT_TRUE(counts_from(*rest, at));
  EXPECT_EQ(input.buffer_length(), 16u << 20);
}

// A decoder that read past its stream hands those bytes back, also when the buffer was compacted since.
TEST(StreamInput, GivesBackRecentlyConsumedBytesAfterACompaction) {
  StreamInput input(queued(std::vector<std::size_t>(8, 1 << 20)));
  ASSERT_TRUE(input.fill((2u << 20) - 100));
  const std::size_t at = input.available().size();
  input.consume(at);
  ASSERT_TRUE(input.fill(1));  // compacts: everything before the reader but the last few bytes goes
  ASSERT_TRUE(input.give_back(8));
  ASSERT_GE(input.available().size(), 8u);
  EXPECT_TRUE(counts_from(input.available().first(8), at - 8));
  EXPECT_FALSE(input.give_back(stream_buffer_start));
}

// A reader that keeps whole chunks: first what the buffer left of a chunk it took only in part, then
// the chunks as they were sent, the empty ones left out.
TEST(StreamInput, HandsOverTheRestOfTheInputChunkByChunk) {
  std::size_t total = 0;
  StreamInput input(queued({3u << 20, 0, 7}, &total));
  ASSERT_TRUE(input.fill(1));
  const std::size_t in_buffer = input.available().size();
  ASSERT_LT(in_buffer, 3u << 20);
  input.consume(in_buffer);
  auto rest = input.take_chunk();
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->size(), (3u << 20) - in_buffer);
  EXPECT_TRUE(counts_from(rest->span(), in_buffer));
  auto last = input.take_chunk();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->size(), 7u);
  EXPECT_TRUE(counts_from(last->span(), 3u << 20));
  EXPECT_FALSE(input.take_chunk());
  EXPECT_TRUE(input.ended());
}

// Bytes put back in several parts come before the unread ones, in order, whether they fit where the
// consumed bytes were, at the start of an empty buffer, or only in a larger one.
TEST(StreamInput, PutsBackBytesKeptInSeveralParts) {
  struct Case {
    std::size_t consumed;  // of a 1 MiB chunk
    std::size_t first, second;
  };
  const Case cases[] = {{1000, 300, 200}, {1u << 20, 300, 200}, {1u << 20, 3u << 20, 5}, {1000, 2u << 20, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.consumed << " " << c.first << " " << c.second);
    StreamInput input(queued({1u << 20}));
    ASSERT_TRUE(input.take(c.consumed));
    const std::vector<std::uint8_t> a(c.first, 0xA1), b(c.second, 0xB2);
    const std::span<const std::uint8_t> parts[] = {a, b};
    input.unread(parts);
    ASSERT_TRUE(input.fill(c.first + c.second + (1u << 20) - c.consumed));
    const auto all = input.available();
    ASSERT_EQ(all.size(), c.first + c.second + (1u << 20) - c.consumed);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), all.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), all.begin() + static_cast<std::ptrdiff_t>(c.first)));
    EXPECT_TRUE(counts_from(all.subspan(c.first + c.second), c.consumed));
  }
}

TEST(StreamInput, ReleaseMakesTheProducerSeeABrokenPipe) {
  auto [sender, receiver] = make_channel<PlainChunk>(8);
  StreamInput input(ChunkInput{std::move(receiver), {}, 0});
  ASSERT_TRUE(sender.send(PlainChunk(10)));
  ASSERT_TRUE(input.take(10));
  input.release();
  auto sent = sender.send(PlainChunk(10));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().kind(), IoErrorKind::BrokenPipe);
}

TEST(StreamInput, DrainReadsToTheEndOfTheInput) {
  StreamInput input(queued({100, 1 << 20, 0, 5}));
  ASSERT_TRUE(input.take(10));
  input.drain();
  EXPECT_TRUE(input.ended());
  EXPECT_TRUE(input.available().empty());
  EXPECT_FALSE(input.fill(1));
}

}  // namespace
}  // namespace brosk
