// The two DEFLATE decoders give the same bytes for the same streams, fed in any piece sizes, and refuse
// damaged data alike.
#include <zlib.h>

#include <gtest/gtest.h>

#include "support/test_support.hpp"
#include "codecs/inflate.hpp"
#include "codecs/inflate_backends.hpp"

namespace brosk {
namespace {

// Negative window bits make zlib write bare DEFLATE data without header or checksum. The output
// has room for deflateBound and more, so a single Z_FINISH call must reach the end of the stream.
std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& data, int level) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// What one run of decode came to. When neither flag is set, the decoder stopped making progress
// before the stream ended, as it does on truncated input.
struct Decoded {
  std::vector<std::uint8_t> bytes;
  std::size_t stream_length = 0;  // input taken less what was given back
  bool finished = false;
  bool damaged = false;
};

// Feeds `in` in pieces of at most `piece` bytes into an output of `room` bytes at a time.
Decoded decode(StepDecoder& inflater, std::span<const std::uint8_t> in, std::size_t piece, std::size_t room) {
  Decoded d;
  std::vector<std::uint8_t> out(room);
  std::size_t pos = 0;
  // The tests use one decoder for many streams, also after a damaged one, so each run has to begin
  // with a reset.
  EXPECT_TRUE(inflater.reset());
  // Running out of input is no reason to stop, as the decoder may still hold output that did not
  // fit. The loop ends after four steps in a row that neither take nor give anything.
  for (int idle = 0; idle < 4;) {
    auto chunk = in.subspan(pos, std::min(piece, in.size() - pos));
    auto step = inflater.decode(chunk, out, false);
    if (!step) {
      EXPECT_EQ(step.error().kind(), IoErrorKind::InvalidData);
      d.damaged = true;
      return d;
    }
    pos += step->consumed;
    d.stream_length += step->consumed;
    d.bytes.insert(d.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(step->produced));
    if (step->finished) {
      d.finished = true;
      // A decoder may take bytes beyond the end of the stream. If it took 100 in all and reports
      // 10 as overread, the stream was 90 long.
      d.stream_length -= step->overread;
      return d;
    }
    idle = step->consumed == 0 && step->produced == 0 ? idle + 1 : 0;
  }
  return d;
}

class InflaterTest : public ::testing::TestWithParam<InflateBackend> {};

TEST_P(InflaterTest, DecodesWhatZlibEncodedInAnyPieces) {
  auto inflater = make_inflater(GetParam());
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, test::random_bytes(1), test::compressible_bytes(100000, 3), test::random_bytes(300000, 4),
      std::vector<std::uint8_t>(2'000'000, 'z')};
  for (const auto& data : inputs) {
    for (int level : {0, 1, 9}) {
      const auto packed = raw_deflate(data, level);
      // The pairs cover ample buffers, input byte by byte with 7 bytes of room, and output byte by
      // byte.
      for (auto [piece, room] : {std::pair<std::size_t, std::size_t>{1 << 20, 1 << 18}, {1, 7}, {4096, 1}}) {
        if (data.size() > 200000 && (piece == 1 || room == 1)) continue;  // byte steps are slow, not different
        SCOPED_TRACE(testing::Message() << "size " << data.size() << " level " << level << " piece " << piece);
        Decoded d = decode(*inflater, packed, piece, room);
        EXPECT_TRUE(d.finished);
        EXPECT_EQ(d.bytes, data);
        EXPECT_EQ(d.stream_length, packed.size());
      }
    }
  }
}

TEST_P(InflaterTest, GivesBackWhatFollowsTheStream) {
  auto inflater = make_inflater(GetParam());
  const auto data = test::compressible_bytes(50000, 9);
  auto packed = raw_deflate(data, 6);
  const std::size_t length = packed.size();
  // The whole input fits in one piece, so the decoder sees these 40 bytes along with the stream's
  // end and must not count them as part of it.
  for (int i = 0; i < 40; ++i) packed.push_back(static_cast<std::uint8_t>(0x50 + i));
  Decoded d = decode(*inflater, packed, 1 << 20, 1 << 16);
  EXPECT_TRUE(d.finished);
  EXPECT_EQ(d.bytes, data);
  EXPECT_EQ(d.stream_length, length);
}

TEST_P(InflaterTest, RefusesDamagedAndStopsOnTruncatedData) {
  auto inflater = make_inflater(GetParam());
  // Block type 3 does not exist.
  const std::vector<std::uint8_t> bad_type = {0x07, 0x00};
  // The low three bits of 0x07 are all set: the first marks the last block, the other two give
  // type 3.
  EXPECT_TRUE(decode(*inflater, bad_type, 64, 64).damaged);
  // A distance before the start of the output.
  const std::vector<std::uint8_t> bad_distance = {0x63, 0x00, 0x42, 0x00, 0x00};
  // With the fixed codes these bytes read as the literal 0, then a match of length 3 at distance
  // 2, when only one byte has been written.
  Decoded far = decode(*inflater, bad_distance, 64, 64);
  EXPECT_TRUE(far.damaged || !far.finished);

  const auto packed = raw_deflate(test::random_bytes(100000, 2), 6);
  // A cut stream is valid as far as it goes, so the decoder just waits for more, and neither flag
  // may be set.
  Decoded cut = decode(*inflater, std::span(packed).first(packed.size() / 2), 1 << 20, 1 << 16);
  EXPECT_FALSE(cut.finished);
  EXPECT_FALSE(cut.damaged);
}

INSTANTIATE_TEST_SUITE_P(Backends, InflaterTest, ::testing::Values(InflateBackend::Zlib, InflateBackend::Isal),
                         [](const auto& info) { return std::string(inflate_backend_name(info.param)); });

TEST(ZipCrc32, MatchesZlibInPieces) {
  const auto data = test::random_bytes(1'000'003, 5);
  const auto expected = static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(zip_crc32(0, data), expected);
  EXPECT_EQ(zlib_crc32(0, data), expected);
  // Each call takes the checksum so far as its start value. The data is no multiple of 4093, so
  // the last of the 245 pieces is shorter, at 1311 bytes.
  std::uint32_t pieces = 0;
  for (std::size_t pos = 0; pos < data.size(); pos += 4093)
    pieces = zip_crc32(pieces, std::span(data).subspan(pos, std::min<std::size_t>(4093, data.size() - pos)));
  EXPECT_EQ(pieces, expected);
  EXPECT_EQ(zip_crc32(0, {}), 0u);
}

}  // namespace
}  // namespace brosk
