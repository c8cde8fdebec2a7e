// PPMd decoding against streams that `7zz` writes: 7z's PPMd coder (variant H) and ZIP method 98
// (variant I), at several orders and model sizes, including models small enough to fill up and start
// over (or be cut down) many times; then damaged and hostile streams.
#include <gtest/gtest.h>

#include <random>

#include "codecs/codec_fixtures.hpp"
#include "codecs/ppmd_decoder.hpp"
#include "codecs/ppmd_h.hpp"
#include "codecs/ppmd_range.hpp"
#include "codecs/seven_zip_probe.hpp"

namespace brosk::test {
namespace {

// Combines four bytes with the lowest first, so 78 56 34 12 (hex) gives 0x12345678. The cast makes
// the whole expression unsigned, so a top byte of 0x80 or more cannot turn it negative. Indexing
// is unchecked: at + 3 must lie inside the span.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A 7z archive of one file coded by PPMd alone, its pack stream and coder properties.
struct SevenZipPpmd {
  // The archive member owns the file's bytes, and packed() returns a view into them, as
  // properties() does into the parsed coder. Both views are valid only while this object lives.
  // Both go through at(), which throws when the probe returned an empty archive, so the tests
  // check folders first.
  std::vector<std::uint8_t> original;
  ProbeArchive archive;
  std::span<const std::uint8_t> packed() const { return archive.pack_stream(0); }
  std::span<const std::uint8_t> properties() const { return archive.folders.at(0).coders.at(0).properties; }
};

// Expects a directory without an a.7z in it, because the "a" command adds to an archive that
// already exists.
SevenZipPpmd make_7z_ppmd(const TempDir& dir, const std::vector<std::uint8_t>& data, const std::string& method,
                          const std::vector<std::string>& extra = {}) {
  SevenZipPpmd f;
  f.original = data;
  write_file(dir / "input.txt", data);
  // The probe parses only plain headers, hence -mhc=off. With -mf=off no filter is put in front of
  // PPMd, so coder 0 of folder 0 is the PPMd coder and pack stream 0 is its direct input.
  std::vector<std::string> args{"a", "-bd", "-mhc=off", "-mf=off", "-m0=" + method};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"a.7z", "input.txt"});
  run_7zz(args, dir.path());
  f.archive = probe_7z(dir / "a.7z");
  return f;
}

// A ZIP archive of one file by method 98: the entry's compressed bytes (the two property bytes first).
struct ZipPpmd {
  std::vector<std::uint8_t> original;
  std::vector<std::uint8_t> archive;
  std::span<const std::uint8_t> entry_data() const {
    // The data follows the 30 fixed bytes of the local header, the name and the extra field, whose
    // lengths are at 26 and 28. For "input.txt" with no extra field that is 30 + 9 + 0 = 39. The
    // compressed size is read at 18, so the entry must be the first in the archive and have its
    // size in the local header.
    const std::size_t data_at = 30 + (archive[26] | (archive[27] << 8)) + (archive[28] | (archive[29] << 8));
    return std::span(archive).subspan(data_at, le32(archive, 18));
  }
};

ZipPpmd make_zip_ppmd(const TempDir& dir, const std::vector<std::uint8_t>& data, const std::string& method) {
  ZipPpmd f;
  f.original = data;
  write_file(dir / "input.txt", data);
  run_7zz({"a", "-bd", "-tzip", "-mm=" + method, "a.zip", "input.txt"}, dir.path());
  f.archive = read_file(dir / "a.zip");
  // The method field of the local header. EXPECT is used since the ASSERT macros return without a
  // value and so do not compile in a function that returns one.
  EXPECT_EQ(f.archive[8] | (f.archive[9] << 8), 98) << "not method 98";
  return f;
}

struct Case {
  const char* name;
  std::string method;
  std::size_t size;
  bool binary;  // machine code instead of prose
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a parameter; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The result is c.size bytes long in both forms. The binary form is half machine code, then prose
// for whatever remains, computed from the size really generated: for 900000 it asks for 450000
// bytes of code. The change of data halfway makes a model built on code go on with text.
std::vector<std::uint8_t> data_for(const Case& c) {
  if (!c.binary) return prose(c.size);
  auto bytes = machine_code(c.size / 2);
  const auto text = prose(c.size - bytes.size(), 3);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

class SevenZipPpmdDecode : public ::testing::TestWithParam<Case> {};

TEST_P(SevenZipPpmdDecode, EqualsTheInput) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const auto f = make_7z_ppmd(dir, data_for(GetParam()), GetParam().method);
  ASSERT_FALSE(f.archive.folders.empty());
  // The original length is handed over as the output size. Creation can fail on bad properties, so
  // the result is checked before it is dereferenced, which is undefined for an expected that holds
  // an error.
  auto decoder = make_ppmd7z_decoder(reader_of(f.packed()), f.properties(), f.original.size());
  ASSERT_TRUE(decoder) << decoder.error().message();
  // An odd read size: symbols decoded across read boundaries.
  auto out = read_all(**decoder, 777);
  ASSERT_TRUE(out) << out.error().message();
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of both vectors.
  EXPECT_TRUE(*out == f.original);
}

// The Ultra row names neither order nor memory and passes no level, so 7zz picks both from its
// defaults. The lambda turns each row's name into the test name, so names must be unique within
// the suite and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Models, SevenZipPpmdDecode,
    ::testing::Values(Case{"Order2", "PPMd:o=2:mem=1m", 400000, false},
                      Case{"Order6", "PPMd:o=6:mem=16m", 600000, false},
                      // A 1 MiB model fills up over and over: restarts, glued free blocks, text-area units.
                      Case{"Order16SmallModel", "PPMd:o=16:mem=1m", 1500000, false},
                      Case{"Order32Binary", "PPMd:o=32:mem=4m", 900000, true},
                      Case{"Order24Binary", "PPMd:o=24:mem=2m", 500000, true},
                      Case{"Ultra", "PPMd", 300000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SevenZipPpmd, UltraSettingsText) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const auto f = make_7z_ppmd(dir, prose(700000, 11), "PPMd", {"-mx9"});
  ASSERT_FALSE(f.archive.folders.empty());
  // -mx9 means order 32 with a 192 MiB model.
  EXPECT_EQ(f.properties()[0], 32);
  auto decoder = make_ppmd7z_decoder(reader_of(f.packed()), f.properties(), f.original.size());
  ASSERT_TRUE(decoder) << decoder.error().message();
  auto out = read_all(**decoder);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_TRUE(*out == f.original);
}

class ZipPpmdDecode : public ::testing::TestWithParam<Case> {};

TEST_P(ZipPpmdDecode, EqualsTheInput) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  const auto f = make_zip_ppmd(dir, data_for(GetParam()), GetParam().method);
  // The ZIP factory returns the decoder itself and not a result that may hold an error, since
  // order and memory size are in the stream's first two bytes. A refusal therefore shows up in
  // read_all. The temporary decoder lives until the end of this full expression, which is long
  // enough for read_all.
  auto out = read_all(*make_zip_ppmd_decoder(reader_of(f.entry_data()), f.original.size()), 1000);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_TRUE(*out == f.original);
}

INSTANTIATE_TEST_SUITE_P(
    Models, ZipPpmdDecode,
    ::testing::Values(Case{"Order2", "PPMd:o=2:mem=1m", 300000, false},
                      Case{"Order6", "PPMd:o=6:mem=8m", 600000, false},
                      Case{"Order8Binary", "PPMd:o=8:mem=16m", 800000, true},
                      // Small models at high orders: the model is cut down or restarted many times.
                      Case{"Order6SmallModel", "PPMd:o=6:mem=1m", 1500000, false},
                      Case{"Order16SmallModel", "PPMd:o=16:mem=1m", 1500000, true},
                      // a=1: the model is cut down instead of restarted when its memory is full.
                      Case{"Order6CutOff", "PPMd:o=6:mem=1m:a=1", 1500000, false},
                      Case{"Order16CutOff", "PPMd:o=16:mem=1m:a=1", 1500000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The archives above cover both restore methods only if the header says so: pin what 7zz writes.
TEST(ZipPpmd, HeaderNamesOrderMemoryAndRestoreMethod) {
  BROSK_REQUIRE_TOOL("7zz");
  struct Expect {
    std::string method;
    unsigned order, megabytes, restore;
  };
  for (const Expect& e : {Expect{"PPMd:o=4:mem=3m", 4, 3, 0}, Expect{"PPMd:o=12:mem=1m:a=1", 12, 1, 1}}) {
    // A fresh directory for each round: a second run in the same one would update the a.zip
    // already there.
    TempDir dir;
    const auto f = make_zip_ppmd(dir, prose(300000), e.method);
    // The two bytes form a little-endian 16-bit value: order - 1 in the low 4 bits, megabytes - 1
    // in the next 8, the restore method in the top 4. Order 12 with 1 MiB and a=1 is 0x100B: 0xB +
    // 1 = 12, 0x00 + 1 = 1, and 1 on top.
    const unsigned props = f.entry_data()[0] | (f.entry_data()[1] << 8);
    EXPECT_EQ((props & 0x0F) + 1, e.order) << e.method;
    EXPECT_EQ(((props >> 4) & 0xFF) + 1, e.megabytes) << e.method;
    EXPECT_EQ(props >> 12, e.restore) << e.method;
  }
}

// ---- damaged and hostile streams ----

class PpmdDamage : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so 7zz compresses only twice and the tests share the results,
  // copying them before they damage a byte. Without the tool the pointers stay null, which the
  // deletes in TearDownTestSuite accept.
  static void SetUpTestSuite() {
    if (!tool_available("7zz")) return;
    dir_ = new TempDir;
    seven_ = new SevenZipPpmd(make_7z_ppmd(*dir_, prose(200000, 5), "PPMd:o=8:mem=1m"));
    // The ZIP archive is read into memory whole, so its directory may go away at the end of this
    // function.
    TempDir zip_dir;
    zip_ = new ZipPpmd(make_zip_ppmd(zip_dir, prose(200000, 5), "PPMd:o=8:mem=1m"));
  }
  static void TearDownTestSuite() {
    delete seven_;
    delete zip_;
    delete dir_;
  }
  void SetUp() override {
    BROSK_REQUIRE_TOOL("7zz");
    // A fatal failure in SetUp keeps the test body from running, so no test dereferences a null
    // fixture.
    ASSERT_NE(seven_, nullptr);
  }
  // Properties and output size come from the intact archive, so only the packed bytes differ
  // between calls. Errors from creation and from reading come back through the same result.
  static IoResult<std::vector<std::uint8_t>> decode_7z(std::span<const std::uint8_t> packed) {
    auto decoder = make_ppmd7z_decoder(reader_of(packed), seven_->properties(), seven_->original.size());
    if (!decoder) return std::unexpected(decoder.error());
    return read_all(**decoder);
  }
  // Here the two property bytes are part of the data, so a caller that cuts or changes the front
  // also hits the model settings.
  static IoResult<std::vector<std::uint8_t>> decode_zip(std::span<const std::uint8_t> data) {
    return read_all(*make_zip_ppmd_decoder(reader_of(data), zip_->original.size()));
  }
  static inline TempDir* dir_ = nullptr;
  static inline SevenZipPpmd* seven_ = nullptr;
  static inline ZipPpmd* zip_ = nullptr;
};

TEST_F(PpmdDamage, CutStreamsEndEarly) {
  // The last length drops a single byte, and even that must be reported as an early end. The
  // explicit size_t values give the braced list one element type, which a range-for over it needs.
  for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{5}, seven_->packed().size() / 2,
                                 seven_->packed().size() - 1}) {
    const auto out = decode_7z(seven_->packed().first(keep));
    ASSERT_FALSE(out) << keep;
    EXPECT_EQ(out.error().kind(), IoErrorKind::UnexpectedEof) << keep << ": " << out.error().message();
  }
  // Lengths 0 and 1 cut into the two property bytes, 2 leaves nothing but them, and the others end
  // inside the coded data.
  for (const std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{4}, zip_->entry_data().size() / 2}) {
    const auto out = decode_zip(zip_->entry_data().first(keep));
    ASSERT_FALSE(out) << keep;
    EXPECT_EQ(out.error().kind(), IoErrorKind::UnexpectedEof) << keep << ": " << out.error().message();
  }
}

// A flipped byte either gives a clean error or wrong bytes of the right length (the container's CRC
// catches those); it never reads out of bounds (the sanitizer build runs this too).
TEST_F(PpmdDamage, FlippedBytesFailCleanly) {
  // The fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 rng(99);
  int errors = 0;
  for (int round = 0; round < 40; ++round) {
    std::vector<std::uint8_t> bad(seven_->packed().begin(), seven_->packed().end());
    // The position starts at 1 because the first byte has a test of its own below. The mask is 1
    // to 255, never 0, so the byte is sure to change. The right side of the assignment is
    // evaluated first: the mask is drawn before the position, and reordering the draws changes
    // every later round.
    bad[1 + rng() % (bad.size() - 1)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    const auto out = decode_7z(bad);
    if (!out) {
      ++errors;
      // Damage may also make the decoder ask for more input than there is, so an early end is as
      // valid an outcome as invalid data.
      EXPECT_TRUE(out.error().kind() == IoErrorKind::InvalidData || out.error().kind() == IoErrorKind::UnexpectedEof)
          << out.error().message();
    } else {
      EXPECT_EQ(out->size(), seven_->original.size());
      EXPECT_FALSE(*out == seven_->original);
    }
    std::vector<std::uint8_t> bad_zip(zip_->entry_data().begin(), zip_->entry_data().end());
    // Starts at 2 to leave the property bytes intact; the refusal of bad ones is tested
    // separately.
    bad_zip[2 + rng() % (bad_zip.size() - 2)] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    const auto zout = decode_zip(bad_zip);
    if (!zout) {
      EXPECT_TRUE(zout.error().kind() == IoErrorKind::InvalidData || zout.error().kind() == IoErrorKind::UnexpectedEof)
          << zout.error().message();
    } else {
      EXPECT_EQ(zout->size(), zip_->original.size());
    }
  }
  // Counts only the 7z rounds. At least one of the 40 must have failed, or the error branch above
  // was never exercised.
  EXPECT_GT(errors, 0);
}

TEST_F(PpmdDamage, NonZeroFirstByteIsDamage) {
  std::vector<std::uint8_t> bad(seven_->packed().begin(), seven_->packed().end());
  // An intact 7z PPMd stream starts with a zero byte, so any other value can be refused before a
  // symbol is decoded.
  bad[0] = 1;
  const auto out = decode_7z(bad);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind(), IoErrorKind::InvalidData);
  // Searching backwards from position 0 can match only at 0, which makes this a test for the
  // prefix.
  EXPECT_EQ(out.error().message().rfind("ppmd: ", 0), 0u) << out.error().message();
}

TEST_F(PpmdDamage, SourceErrorsPassThroughUnchanged) {
  // Offset 0 fails on the very first source byte, 3 while the decoder is starting up, and a third
  // of the stream in the middle of decoding.
  for (const std::size_t at : {std::size_t{0}, std::size_t{3}, seven_->packed().size() / 3}) {
    auto decoder = make_ppmd7z_decoder(std::make_unique<FailingReader>(seven_->packed(), at), seven_->properties(),
                                       seven_->original.size());
    // Creation succeeds even when the source fails at once, so a source error is reported by a
    // read and not by the factory.
    ASSERT_TRUE(decoder);
    const auto out = read_all(**decoder);
    ASSERT_FALSE(out);
    // Finding the payload by its type shows that the source's own error arrived, not a new one
    // made by the decoder.
    EXPECT_NE(out.error().payload_as<InjectedFailure>(), nullptr) << out.error().message();
    // The failure sticks.
    std::uint8_t byte;
    const auto again = (*decoder)->read(std::span(&byte, 1));
    ASSERT_FALSE(again);
    EXPECT_NE(again.error().payload_as<InjectedFailure>(), nullptr);

    const auto zout = read_all(*make_zip_ppmd_decoder(std::make_unique<FailingReader>(zip_->entry_data(), at),
                                                      zip_->original.size()));
    ASSERT_FALSE(zout);
    EXPECT_NE(zout.error().payload_as<InjectedFailure>(), nullptr) << zout.error().message();
  }
}

// Interrupted reads of the source are retried, reads of any size work.
TEST_F(PpmdDamage, ChoppyReadsDecodeTheSame) {
  // SIZE_MAX puts the failure position beyond the end of the stream, so this source is never cut
  // off by it.
  auto decoder = make_ppmd7z_decoder(std::make_unique<FailingReader>(seven_->packed(), SIZE_MAX, 13),
                                     seven_->properties(), seven_->original.size());
  ASSERT_TRUE(decoder);
  // One byte per read makes the decoder return and resume after every single symbol.
  const auto out = read_all(**decoder, 1);
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_TRUE(*out == seven_->original);
}

TEST(PpmdProperties, HostileSevenZipPropertiesAreRefusedBeforeAllocating) {
  struct Props {
    const char* name;
    std::vector<std::uint8_t> bytes;
    IoErrorKind kind;
  };
  // Five bytes are expected: the order, then the model size in little-endian form. A wrong length
  // is invalid data, while well-formed values outside the supported range are unsupported. The
  // order rows use 0x00100000, a plain 1 MiB, so only the order can be at fault; the tiny model is
  // 0x07FF, or 2047 bytes.
  const std::vector<Props> cases{
      {"short", {6, 0, 0, 0}, IoErrorKind::InvalidData},
      {"long", {6, 0, 0, 0, 1, 0}, IoErrorKind::InvalidData},
      {"order 1", {1, 0, 0, 16, 0}, IoErrorKind::Unsupported},
      {"order 65", {65, 0, 0, 16, 0}, IoErrorKind::Unsupported},
      {"tiny model", {6, 0xFF, 0x07, 0, 0}, IoErrorKind::Unsupported},
      {"4 GiB model", {6, 0xFF, 0xFF, 0xFF, 0xFF}, IoErrorKind::Unsupported},
      {"3 GiB model", {6, 0, 0, 0, 0xC0}, IoErrorKind::Unsupported},  // above the default limit
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> none;
    // The source is empty, and yet the errors expected are about the properties, so they must come
    // from the factory before any input is needed.
    auto decoder = make_ppmd7z_decoder(reader_of(none), c.bytes, 10);
    ASSERT_FALSE(decoder) << c.name;
    EXPECT_EQ(decoder.error().kind(), c.kind) << c.name;
    EXPECT_EQ(decoder.error().message().rfind("ppmd: ", 0), 0u) << decoder.error().message();
  }
  // A limit of the caller's own applies too.
  auto limited = make_ppmd7z_decoder(reader_of(std::vector<std::uint8_t>{}), std::vector<std::uint8_t>{6, 0, 0, 0, 1},
                                     10, 8 << 20);
  // The size bytes 0, 0, 0, 1 mean 1 << 24, which is 16 MiB, against a limit of 8 MiB. The message
  // has to name the size asked for.
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind(), IoErrorKind::Unsupported);
  EXPECT_NE(limited.error().message().find("16 MiB"), std::string::npos) << limited.error().message();
}

TEST(PpmdProperties, HostileZipHeadersAreRefused) {
  struct Header {
    const char* name;
    std::uint16_t props;
    std::uint64_t limit;
  };
  // Fields as in the header test above. 0x0050 has 0 in the order bits, which means order 1;
  // 0x2055 and 0x7055 are order 6 with 6 MiB and restore values 2 and 7; 0x0FF5 is order 6 with
  // 0xFF + 1 = 256 MiB, refused only because this row's limit is 64 MiB.
  const std::vector<Header> cases{
      {"order 1", 0x0050, ppmd_default_memory_limit},
      {"freeze restore", 0x2055, ppmd_default_memory_limit},
      {"unknown restore", 0x7055, ppmd_default_memory_limit},
      {"over the limit", 0x0FF5, 64 << 20},  // 256 MiB model
  };
  for (const auto& c : cases) {
    // The low byte goes first. The zeros after the header are there so that a refusal cannot be
    // mixed up with input that ends early.
    const std::vector<std::uint8_t> data{static_cast<std::uint8_t>(c.props), static_cast<std::uint8_t>(c.props >> 8), 0,
                                         0, 0, 0, 0, 0};
    const auto out = read_all(*make_zip_ppmd_decoder(reader_of(data), 100, c.limit));
    ASSERT_FALSE(out) << c.name;
    EXPECT_EQ(out.error().kind(), IoErrorKind::Unsupported) << c.name;
    EXPECT_EQ(out.error().message().rfind("ppmd: ", 0), 0u) << out.error().message();
  }
  // An empty entry reads nothing at all.
  const std::vector<std::uint8_t> nothing;
  // With an output size of 0 even the missing property bytes are no error, whereas the same empty
  // source fails when output is expected.
  const auto empty = read_all(*make_zip_ppmd_decoder(reader_of(nothing), 0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

}  // namespace
}  // namespace brosk::test
