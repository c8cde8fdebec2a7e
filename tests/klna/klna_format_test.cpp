// The container format: header checks in their order, frame reading, associated data, counter block,
// padding, and the reads that every .klna reader uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_builder.hpp"
#include "klna/klna_format.hpp"
#include "klna_test_util.hpp"
#include "locales/language.hpp"
#include "progress/cancelled.hpp"

namespace brosk::test {
namespace {

// Checks the format functions one by one, without threads or decryption: header reading, frame
// reading, associated data, counter block, padding and the cancellable read. Headers come from
// container_header, which lays the bytes out by itself, and go through a TestReader that can
// shorten, interrupt or watch reads. Bad input must give a Damaged error with an exact text, so
// the tests also fix which check wins when several fields are wrong. Cancellation and other input
// errors must come through as Io.
const std::string truncated = "файл обрізано";

// Sets the language before each test because the messages are compared as text and some tests
// switch to another language.
class KlnaFormat : public ::testing::Test {
 protected:
  void SetUp() override { set_current_language(UiLanguage::En); }
};

// A result that holds a header is caught first, as the error may be asked for only after that. Any
// outcome but Damaged gives a text that matches no expected message.
std::string damaged_text(const KlnaResult<KlnaHeader>& r) {
  if (r || r.error().kind() != KlnaError::Kind::Damaged) return "<not damaged>";
  return r.error().text();
}

// Uses a new JobProgress for each call, so neither a cancel nor a byte count carries over from an
// earlier read.
KlnaResult<KlnaHeader> read_header(std::vector<std::uint8_t> bytes) {
  TestReader reader(std::move(bytes));
  JobProgress progress;
  return read_klna_header(reader, progress);
}

// The change is applied to a default layout, which is valid, so a case fails only for the fields
// it touches.
struct HeaderCase {
  const char* what;
  std::function<void(ContainerLayout&)> change;
  std::string message;
};

TEST_F(KlnaFormat, HeaderChecksRunInTheirOrder) {
  // Where a case breaks several fields, the message shows which check comes first: version, then
  // cipher, content type, KDF and its costs. For example, cipher 2 with content type 7 and KDF 5
  // must report the cipher. Memory of 7 is just under the 8 that the default layout uses with one
  // lane.
  const HeaderCase cases[] = {
      {"old version", [](ContainerLayout& s) { s.version = 1; },
       "archive in the old BROSK 1.0.0 format (v1) — open it with BROSK 1.5.0 or older and pack it again"},
      {"newer version, everything else wrong too",
       [](ContainerLayout& s) { s.version = 3, s.cipher_id = 9, s.kdf.passes = 0; },
       "unsupported version 3 — please update BROSK"},
      {"cipher before content type and KDF",
       [](ContainerLayout& s) { s.cipher_id = 2, s.content_type = 7, s.kdf_id = 5; }, "unknown cipher 2"},
      {"content type before KDF", [](ContainerLayout& s) { s.content_type = 7, s.kdf_id = 5; },
       "unknown content type 7"},
      {"KDF", [](ContainerLayout& s) { s.kdf_id = 0, s.kdf.memory_kib = 1; }, "unknown KDF 0"},
      {"all three costs at once", [](ContainerLayout& s) { s.kdf = {7, 0, 0}; }, "invalid KDF parameters"},
      {"memory alone", [](ContainerLayout& s) { s.kdf.memory_kib = 7; }, "invalid KDF parameters"},
      {"passes alone", [](ContainerLayout& s) { s.kdf.passes = 0; }, "invalid KDF parameters"},
      {"lanes alone", [](ContainerLayout& s) { s.kdf.lanes = 0; }, "invalid KDF parameters"},
      {"name not UTF-8", [](ContainerLayout& s) { s.name = "a\xC0\xAF"; }, "name is not UTF-8"},
  };
  for (const HeaderCase& c : cases) {
    ContainerLayout layout;
    c.change(layout);
    EXPECT_EQ(damaged_text(read_header(container_header(layout))), c.message) << c.what;
  }
  auto bad_magic = container_header({});
  // Spoils only the last of the four signature bytes, so a check of fewer bytes would let it pass.
  bad_magic[3] = 'B';
  EXPECT_EQ(damaged_text(read_header(bad_magic)), "no KLNA signature");
}

TEST_F(KlnaFormat, MessagesFollowTheInterfaceLanguage) {
  set_current_language(UiLanguage::Uk);
  ContainerLayout layout;
  layout.version = 4;
  EXPECT_EQ(damaged_text(read_header(container_header(layout))), "непідтримувана версія 4 — оновіть BROSK");
}

TEST_F(KlnaFormat, AcceptedHeaderKeepsEveryFieldAndItsExactBytes) {
  ContainerLayout layout;
  layout.content_type = 0;
  layout.name = "звіт.pdf";
  layout.reserved = {0xAA, 0xBB, 0xCC};  // not checked, but part of the stored bytes
  // Large costs are harmless here: reading the header checks the numbers but derives no key.
  layout.kdf = {262144, 3, 1};
  const auto bytes = container_header(layout);
  auto header = read_header(bytes);
  ASSERT_TRUE(header.has_value());
  // The stored bytes have to be kept as they were read, because they go into the associated data
  // of each frame. The reserved bytes are visible only through this comparison.
  EXPECT_EQ(header->header_bytes, bytes);
  EXPECT_EQ(header->name, layout.name);
  EXPECT_EQ(header->content_type, 0);
  EXPECT_EQ(header->version, 2);
  EXPECT_EQ(header->salt, layout.salt);
  EXPECT_EQ(header->kdf.memory_kib, 262144u);
  EXPECT_EQ(header->kdf.passes, 3u);
  EXPECT_EQ(header->kdf.lanes, 1);
}

TEST_F(KlnaFormat, HeaderReadsExactlyTheHeader) {
  auto bytes = container_header({});
  const std::size_t size = bytes.size();
  // A byte that belongs to the first frame. Taking it would shift each later frame read, so the
  // position must stop at 38.
  bytes.push_back(0x55);
  TestReader reader(bytes, 1);  // one byte per read: the reader may not take more than it needs
  JobProgress progress;
  ASSERT_TRUE(read_klna_header(reader, progress).has_value());
  EXPECT_EQ(reader.position(), size);
  EXPECT_EQ(progress.bytes_done(), size);
}

TEST_F(KlnaFormat, NameLengthLimit) {
  ContainerLayout layout;
  layout.name = std::string(1024, 'n');
  EXPECT_TRUE(read_header(container_header(layout)).has_value());
  layout.name = std::string(1025, 'n');
  auto bytes = container_header(layout);
  // Keeps the fixed part and the name length only. If the limit were checked after reading the
  // name, the error would be truncation instead of a name that is too long.
  bytes.resize(38);  // the name itself is never read
  EXPECT_EQ(damaged_text(read_header(bytes)), "name is too long");
}

TEST_F(KlnaFormat, ShortHeaderIsTruncated) {
  ContainerLayout layout;
  layout.name = "x.bin";
  const auto full = container_header(layout);
  // Covers each part of the 43-byte header: 35 cuts the fixed bytes, 36 and 37 the name length, 38
  // leaves the name out and 42 drops its last byte. An empty input is plain truncation here,
  // unlike the empty input at a frame boundary.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{35}, std::size_t{36}, std::size_t{37},
                          std::size_t{38}, full.size() - 1}) {
    auto bytes = full;
    bytes.resize(cut);
    EXPECT_EQ(damaged_text(read_header(bytes)), truncated) << "cut at " << cut;
  }
}

// What a header read gave, for comparing two reads: the fields and stored bytes, or the error's text.
std::string outcome(const KlnaResult<KlnaHeader>& r) {
  // The error text stands in for its kind, so two reads count as equal when they fail with the
  // same message.
  if (!r) return "error: " + display_klna_error(r.error());
  std::string out = "name=" + r->name + " type=" + std::to_string(r->content_type) +
                    " memory=" + std::to_string(r->kdf.memory_kib) + " bytes=";
  // The raw bytes are included so that a difference in fields not listed above, such as the salt
  // or the reserved bytes, still shows.
  for (std::uint8_t b : r->header_bytes) out += std::to_string(b) + ",";
  return out;
}

TEST_F(KlnaFormat, PlainHeaderReadNeitherCancelsNorCounts) {
  // The same checks and outcomes as the counted read, on headers that pass and on each kind of failure,
  // with one byte per read so that a read which is not exact shows.
  std::vector<std::vector<std::uint8_t>> variants;
  ContainerLayout named;
  named.content_type = 0;
  named.name = "звіт.pdf";
  variants.push_back(container_header({}));
  variants.push_back(container_header(named));
  // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
  // its own type and the braced list could not be given one.
  for (auto change : {+[](ContainerLayout& s) { s.version = 1; }, +[](ContainerLayout& s) { s.cipher_id = 2; },
                      +[](ContainerLayout& s) { s.content_type = 7; }, +[](ContainerLayout& s) { s.kdf_id = 0; },
                      +[](ContainerLayout& s) { s.kdf.lanes = 0; }, +[](ContainerLayout& s) { s.name = "a\xC0\xAF"; },
                      +[](ContainerLayout& s) { s.name = std::string(1025, 'n'); }}) {
    ContainerLayout layout;
    change(layout);
    variants.push_back(container_header(layout));
  }
  const auto bytes = container_header(named);
  // The named header is 38 + 12 = 50 bytes, as the four Cyrillic letters take two bytes each. The
  // cuts leave nothing, part of the fixed bytes, half of the name length, and all but one byte of
  // the name.
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, std::size_t{37}, bytes.size() - 1})
    variants.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
  for (std::size_t i = 0; i < variants.size(); ++i) {
    TestReader plain(variants[i], 1);
    // Both overloads get the same bytes; only the call without a progress object differs, so any
    // gap between the two outcomes belongs to that overload.
    EXPECT_EQ(outcome(read_klna_header(plain)), outcome(read_header(variants[i]))) << "variant " << i;
  }

  // With the job cancelled the counted read refuses before reading; the plain read of the same header
  // goes through, reads exactly the header and leaves that job's progress alone.
  JobProgress cancelled;
  cancelled.request_cancel();
  TestReader refused(bytes);
  auto counted = read_klna_header(refused, cancelled);
  ASSERT_FALSE(counted.has_value());
  // Checked before the next line follows the pointer; a Damaged error here would otherwise crash
  // the test instead of failing it.
  ASSERT_NE(counted.error().io_error(), nullptr);
  EXPECT_TRUE(is_cancelled(*counted.error().io_error()));
  EXPECT_EQ(refused.position(), 0u);
  TestReader reader(bytes);
  auto header = read_klna_header(reader);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->header_bytes, bytes);
  EXPECT_EQ(reader.position(), bytes.size());
  EXPECT_EQ(cancelled.bytes_done(), 0u);
}

TEST_F(KlnaFormat, WriterHeaderBytes) {
  const std::array<std::uint8_t, 16> salt{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
  KlnaHeader header = build_klna_header(klna_writer_kdf, salt);
  ContainerLayout layout;
  layout.kdf = klna_writer_kdf;
  layout.salt = salt;
  // Compares the writer's bytes with a header laid out independently, for the same costs and salt.
  EXPECT_EQ(header.header_bytes, container_header(layout));
  const std::vector<std::uint8_t> start(header.header_bytes.begin(), header.header_bytes.begin() + 8);
  // Literal bytes on top of the comparison above: the signature, version 2 and three identifiers
  // of 1. They fail even if the writer and the test's own layout should change together.
  EXPECT_EQ(start, (std::vector<std::uint8_t>{0x4B, 0x4C, 0x4E, 0x41, 0x02, 0x01, 0x01, 0x01}));
  EXPECT_TRUE(header.name.empty());
  EXPECT_EQ(header.content_type, 1);
  // And the reader takes it back.
  auto back = read_header(header.header_bytes);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->kdf.memory_kib, 262144u);
}

TEST_F(KlnaFormat, AssociatedDataAndCounterBlock) {
  const auto header = container_header({});
  // Each byte of the index is different, so a wrong byte order cannot pass. The length is 38 + 8
  // for the index + 1 for the flag + 1 for the marker = 48, padded to 64.
  const auto ad = build_frame_ad(header, 0x0102030405060708u, 1);
  ASSERT_EQ(ad.size(), 64u);
  std::vector<std::uint8_t> expected(header);
  for (std::uint8_t b : {8, 7, 6, 5, 4, 3, 2, 1}) expected.push_back(b);
  expected.push_back(1);
  expected.push_back(0x80);
  expected.resize(64, 0);
  EXPECT_EQ(ad, expected);

  ContainerLayout named;
  named.name = std::string(22, 'a');  // 60 + 10 bytes: pads to 96
  EXPECT_EQ(build_frame_ad(container_header(named), 0, 0).size(), 96u);
  named.name = std::string(16, 'a');  // 54 + 10 = 64 exactly: no zero bytes
  const auto exact = build_frame_ad(container_header(named), 5, 0);
  ASSERT_EQ(exact.size(), 64u);
  // The marker is the very last byte here, so no zeros follow and no further block is added.
  EXPECT_EQ(exact[63], 0x80);
  named.name = std::string(1024, 'a');
  // 1062 header bytes and ten more make 1072, padded to 1088. The constant has to cover this
  // longest case, or frames of a container with a full-length name would be refused.
  EXPECT_EQ(build_frame_ad(container_header(named), 0, 1).size(), klna_max_frame_ad_bytes);

  KalynaBlock counter = frame_counter_block(0x1122334455667788u);
  // The index goes in with its lowest byte first, and the bytes not listed are zero. Different
  // indexes therefore give different starting blocks.
  KalynaBlock want{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(counter, want);
}

TEST_F(KlnaFormat, PaddingIsAlwaysPresent) {
  // Sizes on both sides of a block edge: 31 bytes leave room for the marker alone and become 32,
  // while 32 bytes need a whole new block and become 64. 1048576 becomes 1048608, the longest
  // ciphertext a last frame may have.
  for (std::size_t n : {0, 1, 31, 32, 33, 1048576}) {
    SecureBuffer data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = 0;  // zero content must survive the check too
    pad_last_frame(data);
    EXPECT_EQ(data.size(), (n / 32 + 1) * 32) << n;
    EXPECT_EQ(data[n], 0x80);
    auto content = last_frame_content_length(data.span());
    ASSERT_TRUE(content.has_value()) << n;
    // The marker is found from the end, so zeros that belong to the content stay in it: only those
    // after the marker are removed.
    EXPECT_EQ(*content, n);
  }
}

TEST_F(KlnaFormat, DamagedPadding) {
  // Returns true when the plaintext is refused with exactly the padding error, so an EXPECT_FALSE
  // below means that it was accepted.
  const auto check = [](std::vector<std::uint8_t> plain) {
    auto r = last_frame_content_length(plain);
    return !r && r.error().kind() == KlnaError::Kind::Damaged && r.error().text() == "damaged padding";
  };
  std::vector<std::uint8_t> marker_too_early(64, 0);
  marker_too_early[31] = 0x80;  // 0x80 then 32 zeros
  EXPECT_TRUE(check(marker_too_early));
  EXPECT_TRUE(check(std::vector<std::uint8_t>(64, 0)));
  std::vector<std::uint8_t> wrong_marker(32, 0);
  // The last byte that is not zero must be exactly 0x80; 0x81 is not accepted although it has the
  // same top bit.
  wrong_marker[3] = 0x81;
  EXPECT_TRUE(check(wrong_marker));
  // Ends in a proper marker but is shorter than one 32-byte block, so the length alone rules it
  // out.
  std::vector<std::uint8_t> short_plain{0x80};
  EXPECT_TRUE(check(short_plain));
  std::vector<std::uint8_t> marker_first_of_last_block(64, 0);
  // The other side of the limit: 31 zeros follow the marker, the most that padding can hold, and
  // the content is the first 32 bytes.
  marker_first_of_last_block[32] = 0x80;
  EXPECT_FALSE(check(marker_first_of_last_block));
}

// The frame belongs to the caller and is filled in place, so the tests can look at its data, flag
// and tag afterwards.
KlnaResult<void> read_frame(std::vector<std::uint8_t> bytes, KlnaFrame& frame) {
  TestReader reader(std::move(bytes));
  JobProgress progress;
  return read_klna_frame(reader, frame, progress);
}

// The length field and the real body size are separate arguments, so a frame can announce more
// than it carries.
std::vector<std::uint8_t> frame_bytes(std::uint8_t flag, std::uint32_t length, std::size_t body) {
  std::vector<std::uint8_t> b(5 + body, 0x5A);
  b[0] = flag;
  // Lowest byte first: 1048608 is 0x100020 and is stored as 20 00 10 00.
  for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  return b;
}

TEST_F(KlnaFormat, FrameFlagAndLengthRules) {
  struct Case {
    std::uint8_t flag;
    std::uint32_t length;
    bool valid;
  };
  // A last frame may be any multiple of 32 from 32 to 1048608, and a non-last frame exactly
  // 1048576. Flag 2 is refused with lengths that would suit either kind.
  const Case cases[] = {
      {1, 32, true},          {1, 1048608, true},    {0, 1048576, true},  {1, 31, false},
      {1, 33, false},         {1, 0, false},         {1, 1048640, false}, {0, 1048575, false},
      {0, 1048608, false},    {2, 1048576, false},   {2, 32, false},
  };
  for (const Case& c : cases) {
    KlnaFrame frame;
    // Bad frames get no body at all. They must be refused on flag and length alone; a reader that
    // went for the ciphertext first would report truncation.
    auto r = read_frame(frame_bytes(c.flag, c.length, c.valid ? c.length + 32 : 0), frame);
    if (c.valid) {
      ASSERT_TRUE(r.has_value()) << int(c.flag) << "/" << c.length;
      EXPECT_EQ(frame.data.size(), c.length);
      EXPECT_EQ(frame.last, c.flag);
      // The last byte of the tag, which shows that all 32 bytes after the ciphertext were read.
      EXPECT_EQ(frame.tag[31], 0x5A);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().text(), "invalid frame") << int(c.flag) << "/" << c.length;
    }
  }
}

TEST_F(KlnaFormat, FrameCutShort) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  auto whole = frame_bytes(1, 64, 64 + 32);
  // Only an input that ends before the flag says that the last frame is missing; once one byte is
  // there, the message is plain truncation. The cut at 40 leaves 35 of the 64 ciphertext bytes.
  const Case cases[] = {
      {{}, truncated + ": the last frame is missing"},
      {{2}, truncated},  // a bad flag followed by the end: the length read fails first
      {{1, 64, 0}, truncated},
      {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40), truncated},  // inside the ciphertext
      {std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), truncated},     // inside the tag
  };
  for (const Case& c : cases) {
    KlnaFrame frame;
    auto r = read_frame(c.bytes, frame);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind(), KlnaError::Kind::Damaged);
    EXPECT_EQ(r.error().text(), c.message) << c.bytes.size();
  }
}

TEST_F(KlnaFormat, ExactCancellableReadRetriesCountsAndCancels) {
  std::vector<std::uint8_t> data(1000, 3);
  TestReader reader(data, 7);
  // Interrupted reads must be repeated, not reported, and must add nothing to the count: it still
  // ends at exactly 1000.
  reader.interrupt_every(3);
  JobProgress progress;
  std::vector<std::uint8_t> out(1000);
  ASSERT_TRUE(read_exact_cancellable(reader, out, progress).has_value());
  EXPECT_EQ(out, data);
  EXPECT_EQ(progress.bytes_done(), 1000u);

  TestReader cancelling(data, 100);
  cancelling.at_position(300, [&] { progress.request_cancel(); });
  // Clears the 1000 bytes counted by the first read, so that the 400 expected below come from this
  // one alone.
  progress.set_bytes_done(0);
  auto r = read_exact_cancellable(cancelling, out, progress);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(is_cancelled(r.error()));
  EXPECT_EQ(cancelling.position(), 400u);  // the read that raised the flag finished; no further read
  EXPECT_EQ(progress.bytes_done(), 400u);

  TestReader short_reader(std::vector<std::uint8_t>(10, 1));
  // A new object is needed because the cancel raised above is still set in progress and would hide
  // the end of input.
  JobProgress fresh;
  auto eof = read_exact_cancellable(short_reader, out, fresh);
  ASSERT_FALSE(eof.has_value());
  EXPECT_EQ(eof.error().kind(), IoErrorKind::UnexpectedEof);
}

TEST_F(KlnaFormat, ReadErrorMapping) {
  KlnaError eof = map_read_error(IoError(IoErrorKind::UnexpectedEof, "x"));
  EXPECT_EQ(eof.kind(), KlnaError::Kind::Damaged);
  set_current_language(UiLanguage::Fr);
  EXPECT_EQ(map_read_error(IoError(IoErrorKind::UnexpectedEof, "x")).text(), truncated);  // never translated
  // A cancel has to keep its Io error inside, since callers recognise it with is_cancelled; turned
  // into Damaged it would blame the file.
  KlnaError cancelled = map_read_error(cancelled_io_error());
  ASSERT_EQ(cancelled.kind(), KlnaError::Kind::Io);
  EXPECT_TRUE(is_cancelled(*cancelled.io_error()));
  // Other failures keep their kind too: only an unexpected end of input says something about the
  // container itself.
  KlnaError other = map_read_error(IoError(IoErrorKind::PermissionDenied, "denied"));
  ASSERT_EQ(other.kind(), KlnaError::Kind::Io);
  EXPECT_EQ(other.io_error()->kind(), IoErrorKind::PermissionDenied);
}

}  // namespace
}  // namespace brosk::test
