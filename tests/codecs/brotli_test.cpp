// The 7z Brotli coder in both forms writers use: one plain stream, and frames with 16-byte headers.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "codecs/brotli_7z.hpp"
#include "codecs/codec_fixtures.hpp"

namespace brosk::test {
namespace {

std::vector<std::uint8_t> brotli(std::span<const std::uint8_t> data, int quality = 5) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  // On entry size is the room in the buffer and on return the bytes written, so the vector is cut
  // to it afterwards.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(), data.data(),
                                    &size, out.data()));
  out.resize(size);
  return out;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first: 0x184D2A50 is written as 50 2A 4D 18.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The framed form: each chunk its own stream behind a header; `size_delta` falsifies the stated size.
std::vector<std::uint8_t> framed(std::span<const std::uint8_t> data, std::size_t chunk, int size_delta = 0) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    // The last chunk may be shorter: 700000 bytes in chunks of 65536 make eleven frames, the last
    // holding 44640. Empty data gives no frame at all.
    const auto stream = brotli(data.subspan(at, std::min(chunk, data.size() - at)));
    put32(out, 0x184D2A50);
    put32(out, 8);
    // The sum is done in int so that a negative delta works: a stream of 1000 bytes with -3 is
    // stated as 997.
    put32(out, static_cast<std::uint32_t>(static_cast<int>(stream.size()) + size_delta));
    out.push_back('B');
    out.push_back('R');
    // The chunk size is stored in units of 64 KiB, low byte first: 1 << 16 gives 1, 0 and 1 << 20
    // gives 16, 0. The last frame states the full chunk size even when it holds less.
    out.push_back(static_cast<std::uint8_t>(chunk >> 16));
    out.push_back(static_cast<std::uint8_t>(chunk >> 24));
    out.insert(out.end(), stream.begin(), stream.end());
  }
  return out;
}

const std::vector<std::uint8_t>& text() {
  // Built once and kept for the whole run, so the pointers to it in the test tables stay valid.
  static const auto data = prose(700000, 21);
  return data;
}

TEST(Brotli7z, PlainAndFramedStreamsDecode) {
  const std::vector<std::uint8_t> empty;
  struct Form {
    const char* name;
    std::vector<std::uint8_t> encoded;
    const std::vector<std::uint8_t>* expected;
  };
  const std::vector<Form> forms{
      {"plain", brotli(text()), &text()},
      {"plain empty", brotli(empty), &empty},
      {"framed", framed(text(), 1 << 16), &text()},
      {"one frame", framed(text(), 1 << 20), &text()},
  };
  for (const Form& f : forms) {
    // Five bytes are fewer than a 16-byte frame header, so the small step makes the decoder gather
    // headers and streams from several reads.
    for (const std::size_t step : {std::size_t{1} << 20, std::size_t{5}}) {
      const auto out = read_all(*make_brotli_7z_decoder(std::make_unique<FailingReader>(f.encoded, SIZE_MAX, step)), 999);
      ASSERT_TRUE(out) << f.name << ": " << out.error().message();
      EXPECT_TRUE(*out == *f.expected) << f.name;
    }
  }
}

TEST(Brotli7z, DamageIsReportedByKind) {
  auto plain = brotli(text());
  auto plain_trailing = plain;
  plain_trailing.push_back(0);
  auto bad_header = framed(text(), 1 << 16);
  // Offset of the second frame: the first header plus the first stream, compressed again with the
  // same settings to learn its length. Twelve bytes into a header stands the 'B', after three
  // 32-bit fields.
  const std::size_t second = 16 + brotli(std::span(text()).first(1 << 16)).size();
  bad_header[second + 12] = 'X';
  auto flipped = plain;
  flipped[flipped.size() / 2] ^= 0xFF;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> encoded;
    IoErrorKind kind;
  };
  // The cut inside a header keeps 9 bytes of the second one and so ends before the damaged byte at
  // 12; the decoder must report the missing data, not the damage.
  const std::vector<Case> cases{
      {"plain cut", std::vector<std::uint8_t>(plain.begin(), plain.begin() + 1000), IoErrorKind::UnexpectedEof},
      {"nothing at all", {}, IoErrorKind::UnexpectedEof},
      {"bytes after a plain stream", plain_trailing, IoErrorKind::InvalidData},
      {"flipped byte", flipped, IoErrorKind::InvalidData},
      {"frame stated too long", framed(text(), 1 << 16, +3), IoErrorKind::InvalidData},
      {"frame stated too short", framed(text(), 1 << 16, -3), IoErrorKind::InvalidData},
      {"frame header damaged", bad_header, IoErrorKind::InvalidData},
      {"cut inside a frame header", std::vector<std::uint8_t>(bad_header.begin(), bad_header.begin() + second + 9),
       IoErrorKind::UnexpectedEof},
  };
  for (const Case& c : cases) {
    const auto out = read_all(*make_brotli_7z_decoder(reader_of(c.encoded)));
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().kind(), c.kind) << c.name << ": " << out.error().message();
    // rfind with position 0 tests for a prefix: each error must name the coder first.
    EXPECT_EQ(out.error().message().rfind("brotli: ", 0), 0u) << out.error().message();
  }
}

TEST(Brotli7z, SourceErrorsPassThroughUnchanged) {
  for (const auto& encoded : {brotli(text()), framed(text(), 1 << 16)}) {
    // The source fails halfway through the encoded bytes. The error must still carry the
    // InjectedFailure and not be replaced by one of the decoder's own, such as an unexpected end.
    const auto out = read_all(*make_brotli_7z_decoder(std::make_unique<FailingReader>(encoded, encoded.size() / 2)));
    ASSERT_FALSE(out);
    EXPECT_NE(out.error().payload_as<InjectedFailure>(), nullptr) << out.error().message();
  }
}

}  // namespace
}  // namespace brosk::test
