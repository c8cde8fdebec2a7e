// Crafted and damaged archives: structure errors are InvalidArchive, data errors InvalidData reads,
// stream errors pass through unchanged, and no input crashes, hangs or makes the reader allocate at will.
#include <gtest/gtest.h>

#include <functional>

#include "core/bytes.hpp"
#include "progress/cancelled.hpp"
#include "support/test_support.hpp"
#include "zip_test_helpers.hpp"

namespace brosk::test {
namespace {

// Level 9, as the damaged-stream cases were laid out for it.
ZipTestEntry deflated9(std::string name, const std::vector<std::uint8_t>& data) {
  return deflated_entry(std::move(name), data, 9);
}

// The archive goes on reading through the reader after opening, so the reader must outlive it.
ZipResult<ZipArchive> open_bytes(MemoryReader& reader) { return ZipArchive::open(reader); }

ZipResult<std::vector<std::uint8_t>> decode(ZipArchive& a, std::size_t i) { return decode_entry(a, i); }

// The order of the checks matters: the I/O error is looked at only once the kind is known to be
// Io.
bool is_invalid_data(const ZipResult<std::vector<std::uint8_t>>& r) {
  return !r && r.error().kind() == ZipError::Kind::Io && r.error().io_error()->kind() == IoErrorKind::InvalidData;
}

// Searches backwards from the last place where a 22-byte end record fits, so the match nearest the
// end wins. The input must have at least 22 bytes. A result of 0 can mean either no match or a
// record at the very start.
std::size_t end_record(const std::vector<std::uint8_t>& zip) {
  for (std::size_t p = zip.size() - 22 + 1; p-- > 0;)
    if (zip[p] == 0x50 && zip[p + 1] == 0x4b && zip[p + 2] == 5 && zip[p + 3] == 6) return p;
  return 0;
}

// Overwrites bytes in place without changing the length; the caller must make sure that the whole
// field lies inside b.
void set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { store_le32(b.data() + at, v); }
void set16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { store_le16(b.data() + at, v); }

// The tests below rely on this layout: a.txt comes first, so its local header starts at byte 0 and
// its record opens the central directory.
std::vector<std::uint8_t> sample_zip() {
  return build_zip({stored_entry("a.txt", {'a', 'b', 'c'}), deflated9("b.txt", compressible_bytes(5000, 1))});
}

TEST(ZipHostile, StructureErrorsAreInvalidArchive) {
  auto good = sample_zip();
  std::size_t eocd = end_record(good);
  std::uint32_t cd_offset = 0;
  // Assembles the directory offset from the little-endian field 16 bytes into the end record.
  for (int k = 0; k < 4; ++k) cd_offset |= static_cast<std::uint32_t>(good[eocd + 16 + k]) << (8 * k);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* text;  // part of the error text
  };
  // Offsets in the end record: 8 and 10 are the entry counts, 12 the directory size, 16 its
  // offset. In a central record 28 is the name length. Both counts are changed together so that
  // they still agree, and 21 bytes is one less than the smallest end record.
  std::vector<Case> cases{
      {"too many entries", [&](auto& b) { set16(b, eocd + 8, 500), set16(b, eocd + 10, 500); }, "more entries"},
      {"directory larger than the file", [&](auto& b) { set32(b, eocd + 12, 0x7FFFFFFF); }, ""},
      {"directory offset past the end", [&](auto& b) { set32(b, eocd + 16, 0x7FFFFFF0); }, ""},
      {"no end record", [&](auto& b) { b[eocd] = 0; }, "no end of central directory"},
      {"bad central signature", [&](auto& b) { b[cd_offset + 1] = 0; }, ""},
      {"name runs past the directory", [&](auto& b) { set16(b, cd_offset + 28, 0xFFFF); }, "past the directory"},
      {"too short", [&](auto& b) { b.resize(21); }, "no end of central directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    // Damage comes before the reader is made, because a reader built earlier would keep the old
    // length when a case shortens the bytes.
    c.damage(bytes);
    MemoryReader r(bytes);
    auto a = open_bytes(r);
    ASSERT_FALSE(a);
    EXPECT_EQ(a.error().kind(), ZipError::Kind::InvalidArchive) << a.error().message();
    EXPECT_NE(a.error().text().find(c.text), std::string::npos) << a.error().message();
  }
}

TEST(ZipHostile, LocalHeaderAndDataChecksAtLocate) {
  auto good = sample_zip();
  std::size_t eocd = end_record(good);
  std::uint32_t cd = 0;
  for (int k = 0; k < 4; ++k) cd |= static_cast<std::uint32_t>(good[eocd + 16 + k]) << (8 * k);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // These hit entry 0 only. In its central record, 42 is the local header offset and 20 the
  // compressed size; byte 28 of the file is the extra length in its local header. An offset of
  // size - 10 still lies inside the file, but leaves 10 bytes for a header that needs 30.
  for (const Case& c : std::vector<Case>{
           {"bad local signature", [](auto& b) { b[0] = 'X'; }},
           {"local header offset past the end", [&](auto& b) { set32(b, cd + 42, static_cast<std::uint32_t>(b.size() - 10)); }},
           {"compressed size past the end", [&](auto& b) { set32(b, cd + 20, 0x10000000); }},
           {"local extra length past the end", [](auto& b) { set16(b, 28, 0xFFFF); }},
       }) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    c.damage(bytes);
    MemoryReader r(bytes);
    auto a = open_bytes(r);
    if (!a) {
      // Offsets past the end may already fail at opening; either way it is InvalidArchive.
      EXPECT_EQ(a.error().kind(), ZipError::Kind::InvalidArchive);
      continue;
    }
    auto raw = a->locate(0);
    ASSERT_FALSE(raw);
    EXPECT_EQ(raw.error().kind(), ZipError::Kind::InvalidArchive) << raw.error().message();
    EXPECT_FALSE(decode(*a, 0));
  }
}

TEST(ZipHostile, DataErrorsAreInvalidDataReads) {
  auto text = compressible_bytes(20000, 2);
  ZipTestEntry bad_crc = stored_entry("crc.txt", {'x', 'y'});
  // One flipped bit leaves the data readable and makes only the final checksum differ.
  bad_crc.crc32 ^= 1;
  ZipTestEntry longer = stored_entry("long.txt", {'1', '2', '3', '4'});
  // Four stored bytes against a declared two: the reader has to report the mismatch, not cut the
  // data to size. The next entry is the reverse, two bytes against a declared four.
  longer.uncompressed_size = 2;
  ZipTestEntry shorter = stored_entry("short.txt", {'1', '2'});
  shorter.uncompressed_size = 4;
  ZipTestEntry bad_deflate = deflated9("deflate.txt", text);
  // Spares the first ten bytes, so the damage falls inside the stream and not at its very start.
  // XOR with a nonzero value changes each byte it touches.
  for (std::size_t i = 10; i < bad_deflate.data.size(); i += 7) bad_deflate.data[i] ^= 0x5a;
  ZipTestEntry cut_deflate = deflated9("cut.txt", text);
  cut_deflate.data.resize(cut_deflate.data.size() / 2);
  ZipTestEntry cut_d64 = deflated9("cut64.txt", text);  // a deflate stream is valid Deflate64 too
  cut_d64.method = zip_method_deflate64;
  cut_d64.data.resize(cut_d64.data.size() / 2);
  ZipTestEntry ok_d64 = deflated9("ok64.txt", text);
  ok_d64.method = zip_method_deflate64;
  // The order counts: the loop expects entries 0 to 5 to fail and entry 6 to decode.
  auto zip = build_zip({bad_crc, longer, shorter, bad_deflate, cut_deflate, cut_d64, ok_d64});
  MemoryReader r(zip);
  auto a = open_bytes(r);
  ASSERT_TRUE(a) << a.error().message();
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(entry_name(a->entries()[i]));
    EXPECT_TRUE(is_invalid_data(decode(*a, i)));
  }
  // The intact Deflate64 entry shows that its shortened twin fails because of the cut and not
  // because of the method.
  auto ok = decode(*a, 6);
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(*ok, text);
}

TEST(ZipHostile, UnsupportedMethodsCarryTheirNumber) {
  // Only the method number differs from a valid stored entry. Opening must still succeed, so that
  // one unknown method does not block the rest of an archive; the refusal comes at decoding.
  for (std::uint16_t method : {std::uint16_t{97}, std::uint16_t{1}, std::uint16_t{200}}) {
    ZipTestEntry e = stored_entry("m.bin", {'x'});
    e.method = method;
    auto zip = build_zip({e});
    MemoryReader r(zip);
    auto a = open_bytes(r);
    ASSERT_TRUE(a);
    auto d = decode(*a, 0);
    ASSERT_FALSE(d);
    EXPECT_EQ(d.error().kind(), ZipError::Kind::UnsupportedMethod);
    EXPECT_EQ(d.error().method(), method);
  }
}

TEST(ZipHostile, CommentWithFalseEndRecordAndStubPrefix) {
  // The comment holds what looks like an end record; the real one is found all the same.
  std::string comment = "PK\x05\x06 not an end record, just text";
  auto zip = build_zip({stored_entry("a.txt", {'a'}), deflated9("b.txt", compressible_bytes(3000, 4))}, comment);
  // Covers no prefix, the smallest one and a long one. The offsets inside the archive are not
  // adjusted, so the reader has to work out the shift itself.
  for (std::size_t stub : {std::size_t{0}, std::size_t{1}, std::size_t{40000}}) {
    SCOPED_TRACE(stub);
    std::vector<std::uint8_t> bytes = random_bytes(stub, 9);
    bytes.insert(bytes.end(), zip.begin(), zip.end());
    MemoryReader r(bytes);
    auto a = open_bytes(r);
    ASSERT_TRUE(a) << a.error().message();
    EXPECT_EQ(a->prefix_length(), stub);
    // Had the false record been taken for the real one, the text up to and including its signature
    // would be missing here.
    EXPECT_EQ(std::string(a->comment().begin(), a->comment().end()), comment);
    ASSERT_EQ(a->entries().size(), 2u);
    // The second entry is decoded because its header offset is not zero even without a stub.
    auto b = decode(*a, 1);
    ASSERT_TRUE(b) << b.error().message();
    EXPECT_EQ(*b, compressible_bytes(3000, 4));
  }
}

TEST(ZipHostile, EntryFieldsAsStoredAndEmptyArchive) {
  // These bytes are not valid UTF-8, and without the flag they must come back unchanged. The dot
  // after the last escape also ends it, since a hex escape takes in all hex digits that follow.
  ZipTestEntry raw_name = stored_entry(std::string("\x8f\xe0\xa8.txt"), {'1'});
  ZipTestEntry utf8 = stored_entry("\xd0\xbf.txt", {'2', '3'});
  utf8.flags = zip_flag_utf8;
  auto zip = build_zip({raw_name, utf8});
  MemoryReader r(zip);
  auto a = open_bytes(r);
  ASSERT_TRUE(a) << a.error().message();
  const auto& e = a->entries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(entry_name(e[0]), raw_name.name);
  EXPECT_FALSE(e[0].utf8);
  EXPECT_TRUE(e[1].utf8);
  EXPECT_EQ(e[1].dos_time, 0x6000);
  EXPECT_EQ(e[1].dos_date, 0x5a21);
  EXPECT_EQ(e[1].crc32, utf8.crc32);
  EXPECT_EQ(e[1].compressed_size, 2u);
  // The first entry takes 30 header bytes, a 7-byte name and 1 byte of data, so the second starts
  // at 38. With its own 30-byte header and 6-byte name, its data starts at 74.
  EXPECT_EQ(e[1].local_header_offset, 30u + raw_name.name.size() + 1);
  EXPECT_EQ(*a->data_offset(1), e[1].local_header_offset + 30 + utf8.name.size());

  // An archive without entries is valid and opens with an empty list, not an error.
  auto empty = build_zip({});
  MemoryReader er(empty);
  auto ea = open_bytes(er);
  ASSERT_TRUE(ea) << ea.error().message();
  EXPECT_TRUE(ea->entries().empty());
}

// A stream that fails with the Cancelled error once `budget` bytes have been read.
class CancellingReader final : public SeekReader {
 public:
  CancellingReader(std::span<const std::uint8_t> data, std::size_t budget) : inner_(data), budget_(budget) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // A spent budget gives the error even for a stream that is at its end.
    if (budget_ == 0) return std::unexpected(cancelled_io_error());
    // Shortens the request so that the budget is never overrun. With a budget of 10 and a 100-byte
    // buffer, the first read gives at most 10 bytes, and once these are used up the next read
    // fails.
    auto n = inner_.read(buf.first(std::min(buf.size(), budget_)));
    if (n) budget_ -= *n;
    return n;
  }
  // Seeking costs no budget; only bytes read count.
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  IoResult<std::uint64_t> length() override { return inner_.length(); }
  std::uint64_t position() const override { return inner_.position(); }

 private:
  MemoryReader inner_;
  std::size_t budget_;
};

TEST(ZipHostile, CancelledStreamErrorStaysRecognisable) {
  auto zip = build_zip({deflated9("big.txt", compressible_bytes(500000, 5))});
  // While opening.
  {
    // Ten bytes are fewer than the 22 of an end record, so opening cannot finish.
    CancellingReader r(zip, 10);
    auto a = ZipArchive::open(r);
    ASSERT_FALSE(a);
    ASSERT_EQ(a.error().kind(), ZipError::Kind::Io);
    EXPECT_TRUE(is_cancelled(*a.error().io_error()));
  }
  // While decoding: the budget runs out inside the entry's data.
  CancellingReader r(zip, zip.size() + 2000);
  auto a = ZipArchive::open(r);
  ASSERT_TRUE(a) << a.error().message();
  auto d = decode(*a, 0);
  ASSERT_FALSE(d);
  ASSERT_EQ(d.error().kind(), ZipError::Kind::Io);
  EXPECT_TRUE(is_cancelled(*d.error().io_error()));
}

// A stream whose data stops before its stated length once `cut` is set (a file cut after opening).
class CutReader final : public SeekReader {
 public:
  explicit CutReader(std::span<const std::uint8_t> data) : data_(data), inner_(data) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    std::size_t pos = inner_.position();
    // Returns 0, the ordinary end of a stream, so the reader has to notice by itself that data are
    // missing.
    if (pos >= cut) return 0;
    // Stops a read at the cut: with cut at 100 and the position at 90, a 64-byte buffer gets at
    // most 10 bytes.
    return inner_.read(buf.first(std::min(buf.size(), cut - pos)));
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return inner_.seek(offset); }
  // Still the full length, so checks against the file size pass and only reading shows the loss.
  IoResult<std::uint64_t> length() override { return data_.size(); }
  std::uint64_t position() const override { return inner_.position(); }
  // Open to the test, which changes it between opening and decoding. SIZE_MAX means no cut.
  std::size_t cut = SIZE_MAX;

 private:
  std::span<const std::uint8_t> data_;
  MemoryReader inner_;
};

TEST(ZipHostile, StreamEndingInsideEntryDataIsInvalidData) {
  auto zip = build_zip({stored_entry("a.bin", random_bytes(5000, 1)), deflated9("b.txt", compressible_bytes(90000, 2))});
  CutReader r(zip);
  auto a = ZipArchive::open(r);
  ASSERT_TRUE(a) << a.error().message();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Halfway through the entry's data: the stored entry of 5000 bytes loses its last 2500.
    r.cut = static_cast<std::size_t>(*a->data_offset(i) + a->entries()[i].compressed_size / 2);
    EXPECT_TRUE(is_invalid_data(decode(*a, i)));
    // The second entry lies behind the first cut, so the limit is lifted before that entry is
    // looked up.
    r.cut = SIZE_MAX;
  }
}

// Every truncation and many byte changes of a small archive: any outcome but a crash or a hang.
TEST(ZipHostile, TruncatedAndMutatedArchivesNeverCrash) {
  auto text = compressible_bytes(3000, 6);
  ZipTestEntry d64 = deflated9("c.txt", text);
  d64.method = zip_method_deflate64;
  auto zip = build_zip({stored_entry("a.txt", {'a', 'b'}), deflated9("b.txt", text), d64});
  // Failing to open or decode is a fine outcome, and so is success, since some changes touch
  // fields that do not affect the data. Only a decoded entry of the wrong size is reported.
  auto exercise = [](const std::vector<std::uint8_t>& bytes) {
    MemoryReader r(bytes);
    auto a = ZipArchive::open(r);
    if (!a) return;
    for (std::size_t i = 0; i < a->entries().size(); ++i) {
      auto d = decode_entry(*a, i);
      if (d) {
        EXPECT_EQ(d->size(), a->entries()[i].uncompressed_size);
      }
    }
  };
  // Runs from the empty input up to and including the whole archive.
  for (std::size_t n = 0; n <= zip.size(); ++n) exercise(std::vector<std::uint8_t>(zip.begin(), zip.begin() + static_cast<std::ptrdiff_t>(n)));
  for (std::size_t i = 0; i < zip.size(); ++i) {
    // 0x00 and 0xFF push length and offset fields to their extremes, but may equal the byte
    // already there; flipping one bit always changes it.
    for (std::uint8_t v : {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(zip[i] ^ 0x10)}) {
      auto bytes = zip;
      bytes[i] = v;
      exercise(bytes);
    }
  }
}

// Damaged data in every method's stream: decoding fails or gives exactly the declared size, never more,
// and never crashes or hangs.
TEST(ZipHostile, MutatedMethodStreamsNeverCrash) {
  BROSK_REQUIRE_TOOL("7zz");
  TempDir dir;
  write_file(dir / "t.txt", compressible_bytes(30000, 7));
  std::uint64_t seed = 99;
  // A linear congruential generator that relies on unsigned wraparound. The shift keeps the upper
  // 31 bits, as the low bits of such a generator repeat quickly. The fixed seed gives the same
  // damage on each run, and the state carries over between methods, so adding or reordering one
  // changes the damage for those after it.
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::size_t>(seed >> 33);
  };
  for (std::string mm : {"Deflate", "Deflate64", "BZip2", "LZMA", "XZ"}) {
    for (bool aes : {false, true}) {
      SCOPED_TRACE(mm + (aes ? " AES" : ""));
      auto zip = dir / (mm + (aes ? "-aes" : "") + ".zip");
      std::vector<std::string> argv{"7zz", "a", "-tzip", "-mm=" + mm, zip.string(), "t.txt"};
      if (aes) argv.insert(argv.end(), {"-pk", "-mem=AES128"});
      // Runs inside the temporary directory, because t.txt is given as a relative name.
      ASSERT_EQ(run_tool(argv, dir.path()).exit_code, 0);
      auto good = read_file(zip);
      // Taken from the undamaged archive, so that the changes below stay within the entry's data.
      // With AES that range also holds the salt, the password check value and the authentication
      // code.
      std::uint64_t start = 0, size = 0;
      {
        MemoryReader r(good);
        auto a = ZipArchive::open(r);
        ASSERT_TRUE(a);
        start = *a->data_offset(0);
        size = a->entries()[0].compressed_size;
      }
      for (int round = 0; round < 300; ++round) {
        auto bytes = good;
        // Makes one, two or three changes, depending on the round. The mask runs from 1 to 255 and
        // is never 0, which would leave the byte as it was.
        for (int k = 0; k < 1 + round % 3; ++k) bytes[start + next() % size] ^= static_cast<std::uint8_t>(1 + next() % 255);
        MemoryReader r(bytes);
        auto a = ZipArchive::open(r);
        // Must hold in each round, since the headers and the directory are untouched.
        ASSERT_TRUE(a);
        auto d = decode_entry(*a, 0, aes ? std::optional<std::string>("k") : std::nullopt);
        if (d) {
          EXPECT_EQ(d->size(), a->entries()[0].uncompressed_size);
        }
      }
    }
  }
}

}  // namespace
}  // namespace brosk::test
