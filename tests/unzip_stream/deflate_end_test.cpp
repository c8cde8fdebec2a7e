// Entries with data descriptors handed to the workers: the end of their DEFLATE data found ahead of
// decoding, the input left as it was when no end comes within reach, a look-alike of a descriptor
// that is not the real end caught by the worker, and entries too large to hold decoded on the calling
// thread through the write-behind output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/bytes.hpp"
#include "core/channel.hpp"
#include "stream_test_helpers.hpp"
#include "support/test_support.hpp"
#include "unzip_stream/entry_data.hpp"
#include "unzip_stream/local_entry.hpp"
#include "unzip_stream/stream_input.hpp"

namespace brosk {
namespace {

ChunkInput queued(std::span<const std::uint8_t> bytes, std::size_t chunk) {
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - at);
    EXPECT_TRUE(sender.send(PlainChunk(bytes.begin() + at, bytes.begin() + at + n)));
  }
  return ChunkInput{std::move(receiver), {}, 0};
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Raw DEFLATE made of stored blocks: as large as its content, and quick to make.
std::vector<std::uint8_t> stored_deflate(std::span<const std::uint8_t> content) {
  std::vector<std::uint8_t> out;
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(65535, content.size() - at);
    out.push_back(at + n == content.size() ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), content.begin() + at, content.begin() + at + n);
    at += n;
  } while (at < content.size());
  return out;
}

// DEFLATE data, its signed descriptor and the next local header's signature, then a few more bytes.
struct EntryBytes {
  std::vector<std::uint8_t> stream, content;
  std::size_t data_size = 0;
};
EntryBytes entry_then_next(std::vector<std::uint8_t> content, std::vector<std::uint8_t> data) {
  EntryBytes e;
  e.content = std::move(content);
  e.data_size = data.size();
  e.stream = std::move(data);
  put32(e.stream, zip_descriptor_signature);
  put32(e.stream, test::crc_of(e.content));
  put32(e.stream, static_cast<std::uint32_t>(e.data_size));
  put32(e.stream, static_cast<std::uint32_t>(e.content.size()));
  put32(e.stream, zip_local_header_signature);
  e.stream.insert(e.stream.end(), {1, 2, 3});
  return e;
}
EntryBytes small_entry() {
  auto content = test::compressible_bytes(300000, 3);
  auto data = test::deflate_raw(content);
  return entry_then_next(std::move(content), std::move(data));
}
// Data over several chunks of a .klna frame's size.
EntryBytes large_entry() {
  auto content = test::random_bytes((3u << 20) + 777, 4);
  auto data = stored_deflate(content);
  return entry_then_next(std::move(content), std::move(data));
}

// The bytes in chunks cut at the given offsets (and every 1 MiB between them).
ChunkInput cut_at(std::span<const std::uint8_t> bytes, std::vector<std::size_t> cuts) {
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  std::size_t at = 0;
  cuts.push_back(bytes.size());
  for (std::size_t cut : cuts) {
    while (at < cut) {
      const std::size_t n = std::min<std::size_t>(cut - at, 1u << 20);
      EXPECT_TRUE(sender.send(PlainChunk(bytes.begin() + at, bytes.begin() + at + n)));
      at += n;
    }
  }
  return ChunkInput{std::move(receiver), {}, 0};
}

std::vector<std::uint8_t> joined(const HeldEntryData& taken) {
  std::vector<std::uint8_t> all;
  for (const auto& piece : taken.pieces) all.insert(all.end(), piece->bytes().begin(), piece->bytes().end());
  return all;
}

void expect_taken(StreamInput& input, const EntryBytes& e) {
  HeldCopies copies;
  auto taken = take_deflate_data(input, false, 16u << 20, copies);
  ASSERT_TRUE(taken);
  EXPECT_TRUE(joined(*taken) == std::vector<std::uint8_t>(e.stream.begin(), e.stream.begin() + e.data_size));
  EXPECT_EQ(taken->crc32, test::crc_of(e.content));
  EXPECT_EQ(taken->uncompressed_size, e.content.size());
  auto rest = input.take(7);
  ASSERT_TRUE(rest);
  EXPECT_EQ(load_le32(*rest, 0), zip_local_header_signature);
  EXPECT_EQ((*rest)[4], 1);
  EXPECT_FALSE(input.fill(1));
}

TEST(DeflateEnd, TakesTheDataAndItsDescriptorWhateverTheChunks) {
  const EntryBytes e = small_entry();
  for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{4093}, std::size_t{7}}) {
    SCOPED_TRACE(chunk);
    StreamInput input(queued(e.stream, chunk));
    expect_taken(input, e);
  }
}

TEST(DeflateEnd, DataOverManyChunksEndsWhereverTheChunksAreCut) {
  // Cuts around the end: inside the descriptor's signature, its fields and the next signature, and
  // just after it; a small first chunk leaves the buffer nearly empty.
  const EntryBytes e = large_entry();
  const std::size_t end = e.data_size;
  const std::vector<std::vector<std::size_t>> cuts = {
      {}, {end - 1}, {end + 2}, {end + 10}, {end + 17}, {end + 20}, {end + 23}, {5, end - 3}, {(2u << 20) + 1},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.empty() ? 0 : c.back());
    StreamInput input(cut_at(e.stream, c));
    expect_taken(input, e);
  }
}

// Small copies share blocks, a copy that does not fit starts the next one, and a large copy has memory of
// its own; every piece keeps its bytes whatever is copied after it.
TEST(DeflateEnd, CopiesOfSmallEntriesShareBlocksAndStayWhole) {
  HeldCopies copies;
  std::vector<std::unique_ptr<HeldPiece>> pieces;
  std::vector<std::vector<std::uint8_t>> sources;
  const std::size_t sizes[] = {0, 1, 16u << 10, 1000, (16u << 10) + 1, 5000, 100};
  for (int round = 0; round < 40; ++round) {
    for (std::size_t size : sizes) {
      sources.push_back(test::random_bytes(size, sources.size() + 1));
      pieces.push_back(copies.copy(sources.back()));
    }
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto bytes = pieces[i]->bytes();
    ASSERT_TRUE(std::equal(bytes.begin(), bytes.end(), sources[i].begin(), sources[i].end())) << i;
  }
}

TEST(DeflateEnd, LeavesTheInputAsItWasWhenNoEndComesInReach) {
  const EntryBytes small = small_entry();
  const EntryBytes large = large_entry();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t limit;
  };
  const Case cases[] = {
      {"the end lies past the limit", small.stream, small.data_size - 1},
      {"the input ends before a descriptor",
       std::vector<std::uint8_t>(small.stream.begin(), small.stream.begin() + small.data_size + 10), 16u << 20},
      {"the end of data over many chunks lies past the limit", large.stream, large.data_size - 1},
      {"data over many chunks ends before a descriptor",
       std::vector<std::uint8_t>(large.stream.begin(), large.stream.begin() + large.data_size + 10), 16u << 20},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{5000}}) {
      SCOPED_TRACE(c.what);
      StreamInput input(queued(c.bytes, chunk));
      HeldCopies copies;
      EXPECT_FALSE(take_deflate_data(input, false, c.limit, copies));
      input.fill(c.bytes.size() + 1);
      const auto left = input.available();
      EXPECT_TRUE(left.size() == c.bytes.size() && std::equal(left.begin(), left.end(), c.bytes.begin()));
    }
  }
}

TEST(DeflateEnd, LargeAndSmallDescriptorEntriesComeOutWhole) {
  // Larger than a worker may hold: decoded on the calling thread, written through blocks of its own.
  const auto large = test::random_bytes((16u << 20) + 5000, 11);
  const auto text = test::compressible_bytes(2u << 20, 5);
  // Held by a worker in the chunks it came in.
  const auto chunked = test::random_bytes((5u << 20) + 3, 12);
  const auto archive = test::build_stream_zip({
      {.name = "large.bin", .content = large, .descriptor = test::Descriptor::Signed, .data = stored_deflate(large)},
      {.name = "text.txt", .content = text, .descriptor = test::Descriptor::Signed},
      {.name = "chunked.bin", .content = chunked, .descriptor = test::Descriptor::Signed},
      {.name = "tiny.txt", .content = {'x'}, .descriptor = test::Descriptor::Signed},
  });
  test::TempDir dir;
  const auto run = test::run_stream(archive, test::to_folder(dir / "out"));
  ASSERT_EQ(test::describe(run.result), "success");
  const auto tree = test::read_tree(dir / "out");
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_TRUE(tree.at("large.bin") == large);
  EXPECT_TRUE(tree.at("text.txt") == text);
  EXPECT_TRUE(tree.at("chunked.bin") == chunked);
  EXPECT_EQ(tree.at("tiny.txt"), std::vector<std::uint8_t>{'x'});
}

TEST(DeflateEnd, ALookAlikeOfADescriptorPastTheRealEndFailsTheExtraction) {
  // a.txt's descriptor has no signature, so the first signed descriptor whose size matches lies inside
  // b.bin's stored data: the worker finds that a.txt's stream ends before it, instead of a.txt taking
  // b.bin's bytes for its own.
  const auto a = test::compressible_bytes(5000, 2);
  const auto a_data = test::deflate_raw(a);
  std::vector<std::uint8_t> b(64, 'b');
  const std::size_t b_header = 30 + 5;  // "b.bin"
  const std::size_t fake_at = a_data.size() + 12 + b_header + b.size();
  std::vector<std::uint8_t> fake;
  put32(fake, zip_descriptor_signature);
  put32(fake, test::crc_of(a));
  put32(fake, static_cast<std::uint32_t>(fake_at));
  put32(fake, static_cast<std::uint32_t>(a.size()));
  put32(fake, zip_central_header_signature);
  b.insert(b.end(), fake.begin(), fake.end());
  b.insert(b.end(), 32, 'c');
  const auto archive = test::build_stream_zip({
      {.name = "a.txt", .content = a, .descriptor = test::Descriptor::Unsigned},
      {.name = "b.bin", .content = b, .method = 0},
  });
  test::TempDir dir;
  const auto run = test::run_stream(archive, test::to_folder(dir / "out"));
  EXPECT_EQ(test::describe(run.result), "damaged archive: unexpected ZIP structure");
  EXPECT_FALSE(test::read_tree(dir / "out").contains("a.txt"));
}

}  // namespace
}  // namespace brosk
