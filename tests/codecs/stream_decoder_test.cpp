#include "codecs/stream_decoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "extract/archive_error.hpp"
#include "actions/kind_detection.hpp"
#include "platform/file.hpp"
#include "progress/cancelled.hpp"
#include "progress/job_progress.hpp"
#include "progress/progress_reader.hpp"
#include "support/stream_fixtures.hpp"

namespace brosk {
namespace {

using test::Codec;
using test::TempDir;

// Reads the decoder to its end in reads of `chunk` bytes.
IoResult<std::vector<std::uint8_t>> decode_all(Reader& decoder, std::size_t chunk) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buf(chunk);
  for (;;) {
    auto n = decoder.read(buf);
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

// Opens a decoder over bytes in memory (owned) and decodes everything; creation errors come out too.
IoResult<std::vector<std::uint8_t>> decode_bytes(StreamKind kind, const std::vector<std::uint8_t>& bytes,
                                                 std::size_t chunk = 65536) {
  auto decoder = open_stream_decoder(kind, std::make_unique<MemoryReader>(bytes));
  if (!decoder) return std::unexpected(decoder.error());
  return decode_all(**decoder, chunk);
}

// Raises the cancel flag during its read number `raise_at` (counting from 0), as a user would while the
// job runs; the data still passes. A negative number raises it before the first read.
class CancelRaisingReader final : public Reader {
 public:
  CancelRaisingReader(Reader& inner, JobProgress& progress, int raise_at)
      : inner_(inner), progress_(progress), raise_at_(raise_at) {
    if (raise_at < 0) progress_.request_cancel();
  }
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (reads_++ == raise_at_) progress_.request_cancel();
    return inner_.read(buf);
  }

 private:
  Reader& inner_;
  JobProgress& progress_;
  int raise_at_;
  int reads_ = 0;
};

// The name each decoder puts in front of its errors.
std::string format_name(StreamKind kind) {
  switch (kind) {
    case StreamKind::Gzip: return "gzip: ";
    case StreamKind::Bzip2: return "bzip2: ";
    case StreamKind::Xz: return "xz: ";
    case StreamKind::Lzma: return "lzma: ";
    case StreamKind::Lzip: return "lzip: ";
    case StreamKind::Zstd: return "zstd: ";
    case StreamKind::Lz4: return "lz4: ";
    case StreamKind::None: break;
  }
  return "?";
}

class StreamDecoderTest : public ::testing::TestWithParam<Codec> {
 protected:
  void SetUp() override { BROSK_REQUIRE_TOOL(GetParam().tool); }
  TempDir dir_;
};

TEST_P(StreamDecoderTest, SingleFileIsDetectedAndDecodesByteIdentical) {
  const Codec& codec = GetParam();
  const auto payload = test::mixed_payload(300000, 100000, 7);
  test::write_file(dir_ / "notes.txt", payload);
  const auto packed = test::compress_with(codec, dir_ / "notes.txt");

  EXPECT_EQ(kind_of_file(packed), (DetectedKind{ArchiveKind::Compressed, codec.kind}));
  // Tiny reads exercise the paths where the decoder holds output back for the next call.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 20}) {
    auto file = File::open_read(packed);
    ASSERT_TRUE(file);
    auto decoder = open_stream_decoder(codec.kind, std::make_unique<File>(std::move(*file)));
    ASSERT_TRUE(decoder) << decoder.error().message();
    auto decoded = decode_all(**decoder, chunk);
    ASSERT_TRUE(decoded) << "chunk " << chunk << ": " << decoded.error().message();
    EXPECT_TRUE(*decoded == payload) << "chunk " << chunk << ": " << decoded->size() << " bytes";
    auto again = (*decoder)->read(std::span<std::uint8_t>());
    EXPECT_TRUE(again && *again == 0);
  }
}

TEST_P(StreamDecoderTest, CompressedTarIsDetectedAsTarAndDecodesToThePlainTar) {
  BROSK_REQUIRE_TOOL("tar");
  const Codec& codec = GetParam();
  test::write_file(dir_ / "src" / "readme.txt", test::compressible_bytes(5000, 3));
  test::write_file(dir_ / "src" / "data.bin", test::random_bytes(70000, 4));
  const std::string src = (dir_ / "src").string();
  const std::string plain = (dir_ / "plain.tar").string();
  const std::string packed = (dir_ / "packed.tar.x").string();
  ASSERT_EQ(test::run_tool({"tar", "-cf", plain, "-C", src, "readme.txt", "data.bin"}).exit_code, 0);
  const auto run = test::run_tool({"tar", "-c", codec.tar_flag, "-f", packed, "-C", src, "readme.txt", "data.bin"});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  // The raw LZMA case is found by name only: under a neutral name the same bytes are unknown.
  const std::string named = (dir_ / "packed.tlz").string();
  std::filesystem::copy_file(packed, named);
  EXPECT_EQ(kind_of_file(named), (DetectedKind{ArchiveKind::Tar, codec.kind}));
  if (codec.kind == StreamKind::Lzma) {
    EXPECT_EQ(kind_of_file(packed).archive, ArchiveKind::Unknown);
  }

  auto decoded = decode_bytes(codec.kind, test::read_file(packed));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_TRUE(*decoded == test::read_file(plain));
}

// Every format but raw LZMA (one stream per file) allows several members, streams or frames in a row.
class ConcatenatedStreamTest : public StreamDecoderTest {};

TEST_P(ConcatenatedStreamTest, DecodeWhole) {
  const Codec& codec = GetParam();
  const auto first = test::mixed_payload(50000, 20000, 11);
  const auto second = test::mixed_payload(30000, 40000, 12);
  auto joined = test::compressed_bytes(codec, dir_, "a", first);
  const auto tail = test::compressed_bytes(codec, dir_, "b", second);
  joined.insert(joined.end(), tail.begin(), tail.end());

  auto decoded = decode_bytes(codec.kind, joined, 3000);
  ASSERT_TRUE(decoded) << decoded.error().message();
  auto expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(decoded->size(), expected.size());
  EXPECT_TRUE(*decoded == expected);
}

// After the last stream only another stream may follow; anything else is damage, except in lzip,
// whose format lets a file carry trailing data after its last member.
TEST_P(ConcatenatedStreamTest, GarbageAfterTheLastStreamIsInvalidData) {
  const Codec& codec = GetParam();
  const auto payload = test::mixed_payload(20000, 1000, 13);
  auto packed = test::compressed_bytes(codec, dir_, "a", payload);
  const auto garbage = test::random_bytes(64, 14);
  packed.insert(packed.end(), garbage.begin(), garbage.end());
  auto decoded = decode_bytes(codec.kind, packed);
  if (codec.kind == StreamKind::Lzip) {
    ASSERT_TRUE(decoded) << decoded.error().message();
    EXPECT_TRUE(*decoded == payload);
  } else {
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind(), IoErrorKind::InvalidData) << decoded.error().message();
  }
}

TEST_P(StreamDecoderTest, TruncatedStreamIsUnexpectedEof) {
  const Codec& codec = GetParam();
  const auto packed = test::compressed_bytes(codec, dir_, "x", test::mixed_payload(60000, 30000, 5));
  for (const std::size_t keep : {std::size_t{0}, std::size_t{5}, packed.size() / 2, packed.size() - 1}) {
    const std::vector<std::uint8_t> cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
    auto decoded = decode_bytes(codec.kind, cut);
    ASSERT_FALSE(decoded) << "kept " << keep << " of " << packed.size() << ": decoded " << decoded->size();
    EXPECT_EQ(decoded.error().kind(), IoErrorKind::UnexpectedEof)
        << "kept " << keep << ": " << decoded.error().message();
  }
}

TEST_P(StreamDecoderTest, CorruptedByteIsAClearError) {
  const Codec& codec = GetParam();
  const auto payload = test::mixed_payload(200000, 0, 9);
  auto packed = test::compressed_bytes(codec, dir_, "x", payload);
  packed[packed.size() / 2] ^= 0x55;
  auto decoded = decode_bytes(codec.kind, packed);
  ASSERT_FALSE(decoded) << "decoded " << decoded->size() << " bytes, equal: " << (*decoded == payload);
  // Raw LZMA carries no check value: damage shows as invalid data or as a stream without its end.
  if (codec.kind == StreamKind::Lzma && decoded.error().kind() == IoErrorKind::UnexpectedEof) return;
  EXPECT_EQ(decoded.error().kind(), IoErrorKind::InvalidData) << decoded.error().message();
  EXPECT_TRUE(decoded.error().message().starts_with(format_name(codec.kind))) << decoded.error().message();
}

TEST_P(StreamDecoderTest, CancellationThroughTheDecoderIsRecognisedAtTheTop) {
  const Codec& codec = GetParam();
  const auto packed = test::compressed_bytes(codec, dir_, "x", test::mixed_payload(100000, 300000, 6));
  for (const int raise_at : {-1, 0, 1}) {
    MemoryReader memory(packed);
    JobProgress progress;
    CancelRaisingReader raiser(memory, progress, raise_at);
    ProgressReader counted(raiser, progress);
    auto decoder = open_stream_decoder(codec.kind, counted);
    IoResult<std::vector<std::uint8_t>> decoded =
        decoder ? decode_all(**decoder, 4096) : IoResult<std::vector<std::uint8_t>>(std::unexpected(decoder.error()));
    ASSERT_FALSE(decoded) << "cancel at read " << raise_at;
    EXPECT_EQ(map_io_error(decoded.error()).kind(), ArchiveError::Kind::Cancelled)
        << "cancel at read " << raise_at << ": " << decoded.error().message();
    EXPECT_EQ(progress.bytes_done() > 0, raise_at >= 0);
  }
}

// Random damage (changed bytes, or the stream cut short): decoding fails or, where a check value guards
// the data, gives exactly the original bytes; it never crashes or hangs (run under the sanitizers).
TEST_P(StreamDecoderTest, MutatedStreamsFailCleanlyOrDecodeTheOriginal) {
  const Codec& codec = GetParam();
  const auto payload = test::mixed_payload(30000, 2000, 15);
  const auto packed = test::compressed_bytes(codec, dir_, "m", payload);
  std::uint64_t seed = 1234;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(seed >> 33);
  };
  for (int round = 0; round < 150; ++round) {
    auto bytes = packed;
    if (round % 5 == 4) {
      bytes.resize(next() % bytes.size());
    } else {
      for (int k = 0; k <= round % 3; ++k) bytes[next() % bytes.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
    }
    auto decoded = decode_bytes(codec.kind, bytes, 1 + next() % 70000);
    if (decoded && codec.kind != StreamKind::Lzma) {
      EXPECT_TRUE(*decoded == payload) << "round " << round;
    }
  }
}

std::vector<Codec> multi_stream_codecs() {
  std::vector<Codec> codecs;
  for (const Codec& codec : test::all_codecs())
    if (codec.kind != StreamKind::Lzma) codecs.push_back(codec);
  return codecs;
}

std::string codec_name(const ::testing::TestParamInfo<Codec>& info) { return info.param.label; }

INSTANTIATE_TEST_SUITE_P(Tools, StreamDecoderTest, ::testing::ValuesIn(test::all_codecs()), codec_name);
INSTANTIATE_TEST_SUITE_P(Tools, ConcatenatedStreamTest, ::testing::ValuesIn(multi_stream_codecs()), codec_name);

// The 13-byte header of a raw LZMA stream: properties, dictionary size, uncompressed size.
std::vector<std::uint8_t> lzma_header(std::uint8_t props, std::uint32_t dict, std::uint64_t size) {
  std::vector<std::uint8_t> h{props};
  for (int i = 0; i < 4; ++i) h.push_back(static_cast<std::uint8_t>(dict >> (8 * i)));
  for (int i = 0; i < 8; ++i) h.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
  return h;
}

TEST(RawLzmaHeader, BadHeadersFailAtCreationWithTheirTexts) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    IoErrorKind kind;
    std::string text;
  };
  auto with = [](std::vector<std::uint8_t> h, std::initializer_list<std::uint8_t> rest) {
    h.insert(h.end(), rest);
    return h;
  };
  const std::vector<Case> cases{
      {with(lzma_header(225, 1 << 16, UINT64_MAX), {0, 0, 0}), IoErrorKind::Other, "invalid props byte"},
      {with(lzma_header(0xFF, 1 << 16, UINT64_MAX), {0, 0, 0}), IoErrorKind::Other, "invalid props byte"},
      {with(lzma_header(0x5D, 0xFFFFFFF1u, UINT64_MAX), {0, 0}), IoErrorKind::Other, "dict size too large"},
      {with(lzma_header(0x5D, 1 << 16, UINT64_MAX), {1, 0}), IoErrorKind::Other,
       "range decoder first byte is not zero"},
      // Cut inside the header, or right after it.
      {{0x5D, 0, 0}, IoErrorKind::UnexpectedEof, ""},
      {lzma_header(0x5D, 1 << 16, UINT64_MAX), IoErrorKind::UnexpectedEof, ""},
      // lc = 8 is a valid header but more literal context than the decoder supports.
      {with(lzma_header(8, 1 << 16, UINT64_MAX), {0, 0}), IoErrorKind::Unsupported, ""},
  };
  for (const auto& c : cases) {
    auto decoder = open_stream_decoder(StreamKind::Lzma, std::make_unique<MemoryReader>(c.bytes));
    ASSERT_FALSE(decoder) << c.text;
    EXPECT_EQ(decoder.error().kind(), c.kind) << decoder.error().message();
    if (!c.text.empty()) {
      EXPECT_EQ(decoder.error().message(), c.text);
    }
  }
}

TEST(RawLzmaHeader, KnownSizeMustMatchTheStream) {
  BROSK_REQUIRE_TOOL("xz");
  TempDir dir;
  const Codec& lzma = test::all_codecs()[4];
  ASSERT_EQ(lzma.kind, StreamKind::Lzma);
  // The tool writes "size unknown" and an end marker. A header that states the true size decodes the
  // same, also with the largest dictionary a header may ask for; a header that states fewer bytes than
  // the stream holds is damage, not a shorter file.
  struct Case {
    std::size_t payload;
    std::uint32_t dict;
    std::uint64_t size;
    bool decodes;
  };
  for (const Case c : {Case{110000, 1 << 23, 110000, true}, Case{4000, 0xFFFFFFF0u, 4000, true},
                       Case{3000, 0, 3000, true}, Case{110000, 1 << 23, 4000, false}}) {
    const auto payload = test::mixed_payload(c.payload * 9 / 10, c.payload - c.payload * 9 / 10, 21);
    auto packed = test::compressed_bytes(lzma, dir, "x", payload);
    const auto header = lzma_header(packed[0], c.dict, c.size);
    std::copy(header.begin(), header.end(), packed.begin());
    auto decoded = decode_bytes(StreamKind::Lzma, packed);
    if (c.decodes) {
      ASSERT_TRUE(decoded) << c.size << ": " << decoded.error().message();
      EXPECT_TRUE(*decoded == payload) << c.size;
    } else {
      ASSERT_FALSE(decoded) << c.size;
      EXPECT_EQ(decoded.error().kind(), IoErrorKind::InvalidData) << decoded.error().message();
    }
  }
}

TEST(ZstdWindow, LargeWindowsUpToTheFormatLimitAreAccepted) {
  BROSK_REQUIRE_TOOL("zstd");
  TempDir dir;
  const auto payload = test::mixed_payload(20000, 5000, 31);
  test::write_file(dir / "x", payload);
  ASSERT_EQ(test::run_tool({"zstd", "-q", "-k", "-f", "--no-content-size", (dir / "x").string()}).exit_code, 0);
  const auto packed = test::read_file(dir / "x.zst");
  // Without a content size the header carries a window descriptor: exponent in the top five bits,
  // window = 2^(10 + exponent). Claiming a larger window than the data needs is valid.
  ASSERT_EQ(packed[4] & 0x20, 0) << "expected a window descriptor";
  struct Case {
    int window_log;
    bool decodes;
  };
  for (const Case c : {Case{28, true}, Case{31, true}, Case{32, false}}) {
    auto patched = packed;
    patched[5] = static_cast<std::uint8_t>((c.window_log - 10) << 3);
    auto decoded = decode_bytes(StreamKind::Zstd, patched);
    if (c.decodes) {
      ASSERT_TRUE(decoded) << c.window_log << ": " << decoded.error().message();
      EXPECT_TRUE(*decoded == payload);
    } else {
      ASSERT_FALSE(decoded) << c.window_log;
      EXPECT_EQ(decoded.error().kind(), IoErrorKind::Unsupported) << decoded.error().message();
    }
  }
}

TEST(StreamDecoder, NoneIsInvalidInputAndReadPrefixStopsAtTheEnd) {
  const std::vector<std::uint8_t> nothing;
  auto none = open_stream_decoder(StreamKind::None, std::make_unique<MemoryReader>(nothing));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind(), IoErrorKind::InvalidInput);

  BROSK_REQUIRE_TOOL("gzip");
  TempDir dir;
  const auto packed = test::compressed_bytes(test::all_codecs()[0], dir, "x", test::compressible_bytes(300, 2));
  MemoryReader memory(packed);
  auto decoder = open_stream_decoder(StreamKind::Gzip, memory);
  ASSERT_TRUE(decoder);
  std::array<std::uint8_t, 512> buf{};
  auto count = read_prefix(buf, std::move(*decoder));
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 300u);
}

}  // namespace
}  // namespace brosk
