#include <gtest/gtest.h>

#include <zlib.h>

#include "deflate/chunk_buffer.hpp"
#include "deflate/deflate_compressor.hpp"
#include "inflate_helper.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

constexpr std::size_t MiB = 1 << 20;
constexpr std::size_t dict = 32768;
// Pieces smaller than the pipeline's 1 MiB keep the tests fast; the compressor does not care.
constexpr std::size_t piece = 64 << 10;

std::vector<std::uint8_t> to_vector(const ChunkBuffer& b) { return {b.bytes().begin(), b.bytes().end()}; }

// Compresses `data` in pieces of `piece` bytes the way the pipeline does (dictionary from the previous
// full piece, sync flush on all but the last) and joins the results.
std::vector<std::uint8_t> compress_in_pieces(std::span<const std::uint8_t> data, std::size_t piece,
                                             DeflateCompressor* shared) {
  std::vector<std::uint8_t> joined;
  std::size_t at = 0;
  std::span<const std::uint8_t> tail;
  for (;;) {
    const std::size_t n = std::min(piece, data.size() - at);
    const bool last = n < piece;
    auto part = data.subspan(at, n);
    auto out = shared ? shared->compress(part, tail, last) : compress_chunk(part, tail, last, 9);
    EXPECT_TRUE(out) << out.error().message();
    if (!out) return {};
    joined.insert(joined.end(), out->bytes().begin(), out->bytes().end());
    if (last) return joined;
    tail = part.last(std::min(dict, n));
    at += n;
  }
}

TEST(DeflateCompressor, PiecesJoinIntoOneStreamOfTheData) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
  };
  auto mixed = test::compressible_bytes(2 * piece, 3);
  auto noise = test::random_bytes(piece + piece / 2, 4);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"one byte short of a piece", test::compressible_bytes(piece - 1)},
      // A full piece, then an empty last one finishing the stream.
      {"exactly one piece", test::compressible_bytes(piece)},
      {"3.5 pieces of text and noise", mixed},
      {"incompressible", test::random_bytes(2 * piece + 5)},
  };
  for (const Case& c : cases) {
    const auto joined = compress_in_pieces(c.data, piece, nullptr);
    const auto back = test::inflate_raw(joined);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, c.data) << c.name;
  }
}

TEST(DeflateCompressor, ResetCompressorGivesTheBytesOfFreshOnes) {
  auto data = test::compressible_bytes(3 * piece + 77, 9);
  auto reused = DeflateCompressor::create(9);
  ASSERT_TRUE(reused);
  const auto fresh = compress_in_pieces(data, piece, nullptr);
  EXPECT_EQ(compress_in_pieces(data, piece, &*reused), fresh);
  // And after an unfinished piece of another stream in between.
  ASSERT_TRUE(reused->compress(test::random_bytes(1000), {}, false));
  EXPECT_EQ(compress_in_pieces(data, piece, &*reused), fresh);
}

TEST(DeflateCompressor, SyncFlushEndsOnAByteBoundaryAndFinishEndsTheStream) {
  const auto data = test::compressible_bytes(100000);
  auto flushed = compress_chunk(data, {}, false, 9);
  ASSERT_TRUE(flushed);
  const auto bytes = to_vector(*flushed);
  ASSERT_GE(bytes.size(), 4u);
  // The empty stored block of a sync flush.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<std::uint8_t>{0, 0, 0xFF, 0xFF}));
  EXPECT_FALSE(test::inflate_raw(bytes)) << "a flushed piece is not a finished stream";
  auto finished = compress_chunk(data, {}, true, 9);
  ASSERT_TRUE(finished);
  EXPECT_EQ(test::inflate_raw(finished->bytes()), data);
}

TEST(DeflateCompressor, DictionaryIsUsed) {
  // A piece that repeats part of the previous piece's tail shrinks to almost nothing with it as
  // dictionary, and the joined stream still inflates.
  const auto tail = test::random_bytes(dict, 5);
  const auto repeat = std::span(tail).last(dict / 2);
  auto with = compress_chunk(repeat, tail, true, 9);
  auto without = compress_chunk(repeat, {}, true, 9);
  ASSERT_TRUE(with && without);
  EXPECT_LT(with->size(), 1000u);
  EXPECT_GT(without->size(), dict / 2);
  auto head = compress_chunk(tail, {}, false, 9);
  ASSERT_TRUE(head);
  auto joined = to_vector(*head);
  joined.insert(joined.end(), with->bytes().begin(), with->bytes().end());
  auto expected = tail;
  expected.insert(expected.end(), repeat.begin(), repeat.end());
  EXPECT_EQ(test::inflate_raw(joined), expected);
}

TEST(DeflateCompressor, IncompressibleDataNeedsNoMoreThanTheFirstBuffer) {
  const auto data = test::random_bytes(MiB, 6);
  auto out = compress_chunk(data, {}, false, 1);
  ASSERT_TRUE(out);
  EXPECT_LE(out->size(), data.size() + data.size() / 64 + 256);
  EXPECT_EQ(out->capacity(), data.size() + data.size() / 64 + 256);
}

TEST(CrcState, PiecesCombineIntoTheCrcOfTheWhole) {
  const auto data = test::random_bytes(3 * MiB + 11, 8);
  const std::size_t cuts[] = {0, 1, MiB, MiB, 2 * MiB + 5, data.size()};
  CrcState joined;
  for (std::size_t i = 0; i + 1 < std::size(cuts); ++i)
    joined.append(CrcState::of(std::span(data).subspan(cuts[i], cuts[i + 1] - cuts[i])));
  const CrcState whole = CrcState::of(data);
  EXPECT_EQ(joined, whole);
  EXPECT_EQ(whole.crc, crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(CrcState::of({}), (CrcState{0, 0}));
}

}  // namespace
}  // namespace brosk
