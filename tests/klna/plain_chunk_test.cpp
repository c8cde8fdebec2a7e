// Plaintext chunks and their buffer stock: a dropped chunk's buffer comes back wiped and is used again,
// the stock stays bounded, and a chunk replaced by another sends the old buffer home.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "klna/plain_chunk.hpp"

namespace brosk::test {
namespace {

constexpr std::size_t room = 4096;

bool all_zero(const std::uint8_t* bytes, std::size_t n) {
  return std::all_of(bytes, bytes + n, [](std::uint8_t b) { return b == 0; });
}

TEST(PlainChunk, DroppedBufferComesBackWipedAndIsReused) {
  auto stock = std::make_shared<ChunkRecycler>(room, 4);
  SecureBuffer buffer = stock->take();
  ASSERT_EQ(buffer.size(), 0u);
  buffer.resize(room);
  std::fill(buffer.data(), buffer.data() + room, std::uint8_t{0xA5});
  const std::uint8_t* memory = buffer.data();
  {
    PlainChunk chunk(std::move(buffer), stock);
    EXPECT_EQ(chunk.size(), room);
    EXPECT_EQ(chunk[room - 1], 0xA5);
  }
  ASSERT_EQ(stock->kept(), 1u);
  // The stock owns the memory now, so it may still be looked at: the plaintext is gone.
  EXPECT_TRUE(all_zero(memory, room));
  SecureBuffer again = stock->take();
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(again.size(), 0u);
  EXPECT_EQ(stock->kept(), 0u);
}

TEST(PlainChunk, StockKeepsAtMostItsBound) {
  auto stock = std::make_shared<ChunkRecycler>(room, 2);
  std::vector<PlainChunk> chunks;
  for (int i = 0; i < 5; ++i) chunks.emplace_back(stock->take(), stock);
  chunks.clear();
  EXPECT_EQ(stock->kept(), 2u);
}

TEST(PlainChunk, ReplacedChunkSendsItsBufferHome) {
  auto stock = std::make_shared<ChunkRecycler>(room, 4);
  PlainChunk chunk(stock->take(), stock);
  chunk = PlainChunk{1, 2, 3};  // a chunk of its own bytes, with no stock
  EXPECT_EQ(stock->kept(), 1u);
  EXPECT_EQ(std::vector<std::uint8_t>(chunk.begin(), chunk.end()), (std::vector<std::uint8_t>{1, 2, 3}));
  PlainChunk moved = std::move(chunk);
  EXPECT_EQ(moved.size(), 3u);
  moved = PlainChunk();
  EXPECT_EQ(stock->kept(), 1u);  // the own bytes were freed, not kept
}

}  // namespace
}  // namespace brosk::test
