// The two things Deflate64 adds to deflate, in hand-made streams: length code 285 with 16 extra bits and
// distance codes 30 and 31 (with the 64 KiB window they need).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>

#include "support/test_support.hpp"
#include "zip_test_helpers.hpp"
#include "codecs/deflate64.hpp"

namespace brosk::test {
namespace {

class BitWriter {
 public:
  void bits(std::uint32_t value, unsigned n) {  // least significant bit first
    for (unsigned i = 0; i < n; ++i) put((value >> i) & 1);
  }
  void code(std::uint32_t code, unsigned n) {  // Huffman codes go most significant bit first
    for (unsigned i = n; i-- > 0;) put((code >> i) & 1);
  }
  void align() {
    while (count_ % 8) put(0);
  }
  void bytes(const std::vector<std::uint8_t>& b) {
    align();
    out_.insert(out_.end(), b.begin(), b.end());
    count_ += 8 * b.size();
  }
  std::vector<std::uint8_t> done() {
    align();
    return out_;
  }

 private:
  void put(unsigned bit) {
    if (count_ % 8 == 0) out_.push_back(0);
    out_.back() |= static_cast<std::uint8_t>(bit << (count_ % 8));
    ++count_;
  }
  std::vector<std::uint8_t> out_;
  std::size_t count_ = 0;
};

// A stored block of `data`, then one fixed-code block with a single match, ending the stream.
std::vector<std::uint8_t> stream_with_match(const std::vector<std::uint8_t>& data, unsigned length_code,
                                            std::uint32_t length_extra, unsigned length_extra_bits,
                                            unsigned dist_code, std::uint32_t dist_extra, unsigned dist_extra_bits) {
  BitWriter w;
  w.bits(0, 1);  // not final
  w.bits(0, 2);  // stored
  w.align();
  w.bits(static_cast<std::uint32_t>(data.size()), 16);
  w.bits(static_cast<std::uint32_t>(data.size()) ^ 0xFFFF, 16);
  w.bytes(data);
  w.bits(1, 1);  // final
  w.bits(1, 2);  // fixed codes
  // Fixed codes: 256-279 are 7 bits from 0, 280-287 are 8 bits from 0xC0.
  if (length_code < 280)
    w.code(length_code - 256, 7);
  else
    w.code(0xC0 + (length_code - 280), 8);
  w.bits(length_extra, length_extra_bits);
  w.code(dist_code, 5);
  w.bits(dist_extra, dist_extra_bits);
  w.code(0, 7);  // end of block
  return w.done();
}

ZipResult<std::vector<std::uint8_t>> inflate64(const std::vector<std::uint8_t>& stream) {
  Deflate64Reader reader(std::make_unique<MemoryReader>(stream));
  return read_all(reader);
}

std::vector<std::uint8_t> expected_copy(std::vector<std::uint8_t> out, std::size_t length, std::size_t dist) {
  for (std::size_t i = 0; i < length; ++i) out.push_back(out[out.size() - dist]);
  return out;
}

TEST(Deflate64, LongLengthAndFarDistanceCodes) {
  auto data = random_bytes(60000, 21);
  struct Case {
    const char* what;
    unsigned length_code;
    std::uint32_t length_extra;
    unsigned length_bits;
    std::size_t length;
    unsigned dist_code;
    std::uint32_t dist_extra;
    std::size_t dist;
  };
  for (const Case& c : {
           Case{"code 285: 3 + 16-bit extra", 285, 40000, 16, 40003, 0, 0, 1},
           Case{"distance code 30", 257, 0, 0, 3, 30, 5000, 32769 + 5000},
           Case{"distance code 31, farthest", 285, 500, 16, 503, 31, 10838, 49153 + 10838},
       }) {
    SCOPED_TRACE(c.what);
    auto got = inflate64(stream_with_match(data, c.length_code, c.length_extra, c.length_bits, c.dist_code,
                                           c.dist_extra, 14 * (c.dist_code >= 30)));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, expected_copy(data, c.length, c.dist));
  }
}

TEST(Deflate64, DistanceBeforeTheStartIsInvalidData) {
  auto data = random_bytes(40000, 22);
  auto got = inflate64(stream_with_match(data, 257, 0, 0, 30, 0, 14));  // 32769 back: inside the data
  ASSERT_TRUE(got);
  auto bad = inflate64(stream_with_match(data, 257, 0, 0, 31, 0, 14));  // 49153 back: before the start
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().io_error()->kind(), IoErrorKind::InvalidData);
}

// Literal frequencies halving from one byte value to the next make Huffman codes of every length up to
// the 15-bit limit; with no matches (Huffman-only) a plain deflate stream is valid Deflate64 too.
TEST(Deflate64, CodesOfEveryLengthUpToFifteenBits) {
  std::vector<std::uint8_t> data;
  for (unsigned v = 0; v < 16; ++v) data.insert(data.end(), std::size_t{1} << (15 - v), static_cast<std::uint8_t>('a' + v));
  data.push_back('z');
  std::shuffle(data.begin(), data.end(), std::mt19937(5));
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_HUFFMAN_ONLY), Z_OK);
  std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = data.data();
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  auto got = inflate64(packed);
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_EQ(*got, data);
}

// Many dynamic blocks that each hold only their end code: they decode to nothing, and an unknown bit
// pattern of an incomplete code (here the other half of a one-code alphabet) is invalid data.
TEST(Deflate64, TinyDynamicBlocksAndIncompleteCodes) {
  auto block = [](BitWriter& w, bool final, unsigned end_code_bit) {
    w.bits(final, 1);
    w.bits(2, 2);                        // dynamic
    w.bits(0, 5), w.bits(0, 5);          // 257 literal/length codes, 1 distance code
    w.bits(14, 4);                       // 18 code-length codes
    const unsigned order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    for (unsigned sym : order) w.bits(sym == 18 ? 1 : sym == 0 || sym == 1 ? 2 : 0, 3);
    w.code(0, 1), w.bits(127, 7);        // 138 zero lengths
    w.code(0, 1), w.bits(107, 7);        // 118 more: literals 0-255 unused
    w.code(3, 2), w.code(3, 2);          // end code 256 and distance 0 have length 1
    w.code(end_code_bit, 1);             // the end code is "0"; "1" belongs to no code
  };
  BitWriter good;
  for (int i = 0; i < 3000; ++i) block(good, i == 2999, 0);
  auto got = inflate64(good.done());
  ASSERT_TRUE(got) << got.error().message();
  EXPECT_TRUE(got->empty());

  BitWriter bad;
  block(bad, true, 1);
  auto failed = inflate64(bad.done());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().io_error()->kind(), IoErrorKind::InvalidData);
}

}  // namespace
}  // namespace brosk::test
