/*
 * Builds file heads byte by byte and checks which archive or stream kind is read from them. The
 * helpers produce old-style TAR headers with a correct checksum, and the tests then spoil one
 * property at a time, so a rejection has a single cause. kind_of_file is exercised through files
 * on disk, while is_tar_header and detect_stream_kind get the bytes directly. The tests at the end
 * cover the extension helpers.
 */
#include "actions/kind_detection.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "extract/extensions.hpp"
#include "support/stream_fixtures.hpp"

namespace brosk {
namespace {

using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The result has exactly size bytes: a longer head is cut, a shorter one is followed by fill. A
// literal passed as head is measured up to its first zero byte, so nothing after that byte is
// copied.
Bytes padded(std::string_view head, std::size_t size, std::uint8_t fill = 0) {
  Bytes out(size, fill);
  std::memcpy(out.data(), head.data(), std::min(head.size(), size));
  return out;
}

// Takes the first part by value, so appending to it leaves the caller's bytes unchanged.
Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The byte sum of a header with its checksum field counted as spaces.
unsigned header_sum(const Bytes& header) {
  unsigned sum = 0;
  // The header must hold at least 512 bytes. Bytes 148 to 155 add 8 × 32 = 256 whatever they
  // contain, so the sum can be taken before the field is written and stays the same afterwards.
  for (std::size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? 0x20 : header[i];
  return sum;
}

void set_checksum_field(Bytes& header, std::string_view field) {
  // Clears all eight bytes first, so a short text is followed by zeros and not by the rest of an
  // earlier checksum.
  std::memset(header.data() + 148, 0, 8);
  std::memcpy(header.data() + 148, field.data(), std::min<std::size_t>(field.size(), 8));
}

// An old-style (pre-ustar) TAR header with a correct checksum, as early tar programs wrote it.
Bytes v7_header(std::string_view name, std::size_t size) {
  Bytes h(512, 0);
  // The name is copied without a length check and must stay within 100 bytes, where the mode field
  // begins.
  std::memcpy(h.data(), name.data(), name.size());
  std::memcpy(h.data() + 100, "0000644", 7);
  std::memcpy(h.data() + 108, "0001750", 7);
  std::memcpy(h.data() + 116, "0001750", 7);
  char field[13];
  // Eleven octal digits, so a size of 10 becomes "00000000012". The twelfth byte of the field
  // stays zero and ends the number.
  std::snprintf(field, sizeof field, "%011zo", size);
  std::memcpy(h.data() + 124, field, 11);
  std::memcpy(h.data() + 136, "14712345670", 11);
  h[156] = '0';
  // The sum has to come after every other field, since each of them counts in it. A later change
  // to the header needs a new checksum.
  std::snprintf(field, sizeof field, "%06o", header_sum(h));
  // Six digits, a zero byte and a space. The length 2 is given explicitly because a plain literal
  // would end at its zero byte and lose the space.
  set_checksum_field(h, std::string(field, 6) + std::string("\0 ", 2));
  return h;
}

// Two members in the old format: header, data padded to a block, header, data, two zero blocks.
Bytes v7_archive() {
  // The size in each header must match the data after it: 5 bytes fill one 512-byte block, so the
  // second header starts at 1024 and the whole archive is 3072 bytes.
  Bytes out = v7_header("first.txt", 5);
  out = joined(out, padded("hello", 512));
  out = joined(out, v7_header("second.txt", 3));
  out = joined(out, padded("bye", 512));
  return joined(out, Bytes(1024, 0));
}

Bytes iso_like(std::size_t size) {
  Bytes out(size, 0);
  // The literal is split because C and D are hex digits: written in one piece, "\x01CD001" would
  // be read as a single long escape.
  const char descriptor[] = "\x01" "CD001";
  // The bound lets the descriptor be cut short. Its last byte belongs at 32773, so an image of
  // 32773 bytes ends just before it and 32774 is the smallest complete one.
  for (std::size_t i = 0; i < 6 && 32768 + i < size; ++i) out[32768 + i] = static_cast<std::uint8_t>(descriptor[i]);
  return out;
}

TEST(KindOfFile, ContentDecidesInTheFixedOrder) {
  struct Case {
    const char* what;
    std::string name;
    Bytes content;
    DetectedKind expected;
  };
  const DetectedKind unknown{ArchiveKind::Unknown, StreamKind::None};
  auto only = [](ArchiveKind kind) { return DetectedKind{kind, StreamKind::None}; };
  Bytes bad_checksum = v7_archive();
  set_checksum_field(bad_checksum, "0012345");
  Bytes zero_first = v7_header("x", 0);
  zero_first[0] = 0;
  set_checksum_field(zero_first, std::to_string(0));  // recomputed below
  {
    char field[8];
    // Clearing the first byte changed the sum. The checksum is made correct again so that the
    // leading zero is the only reason left to refuse the header.
    std::snprintf(field, sizeof field, "%06o", header_sum(zero_first));
    set_checksum_field(zero_first, field);
  }
  Bytes lzma_head = padded("\x5D\x00\x00\x80\x00", 13, 0xFF);
  Bytes lzma_too_big = lzma_head;
  // The properties byte is (pb × 5 + lp) × 9 + lc, at most (4 × 5 + 4) × 9 + 8 = 224, or 0xE0.
  // 0xE1 is therefore the first value that cannot occur.
  lzma_too_big[0] = 0xE1;
  // Signatures count only at the start of the file, hence the unknown results behind an "MZ" stub.
  // The ustar case has neither a name nor a checksum and is still a TAR. The broken gzip keeps its
  // stream kind although nothing inside can be decoded.
  const std::vector<Case> cases{
      {"empty file", "empty", {}, unknown},
      {"one byte", "one", bytes("P"), unknown},
      {"one byte of a gzip signature", "one.gz", {0x1F}, unknown},
      {"just PK", "pk", bytes("PK"), unknown},
      {"ZIP local header", "a.bin", padded("PK\x03\x04", 64), only(ArchiveKind::Zip)},
      {"empty ZIP (end record)", "a", padded("PK\x05\x06", 22), only(ArchiveKind::Zip)},
      {"spanned ZIP marker", "a", padded("PK\x07\x08PK\x03\x04", 64), only(ArchiveKind::Zip)},
      {"split ZIP marker PK00", "a", padded("PK00PK\x03\x04", 64), only(ArchiveKind::Zip)},
      {"text starting with PK", "notes", bytes("PKWARE wrote this note\n"), unknown},
      {"self-extractor stub before a ZIP", "setup.exe", joined(padded("MZ", 512), padded("PK\x03\x04", 64)), unknown},
      {"KLNA whatever the name", "photo.zip", padded("KLNA\x01", 100), only(ArchiveKind::Klna)},
      {"7z", "x", padded("7z\xBC\xAF\x27\x1C", 32), only(ArchiveKind::SevenZip)},
      {"RAR 5", "x", padded("Rar!\x1A\x07\x01", 32), only(ArchiveKind::Rar)},
      {"RAR 1.5", "x", padded("Rar!\x1A\x07", 32), only(ArchiveKind::Rar)},
      {"RAR 1.4", "x", padded("RE~^", 32), only(ArchiveKind::Rar)},
      {"RAR behind a stub", "x.exe", joined(padded("MZ", 512), padded("Rar!\x1A\x07\x01", 32)), unknown},
      {"CAB", "x", padded("MSCF", 64), only(ArchiveKind::Cab)},
      {"ARJ", "x", padded("\x60\xEA", 64), only(ArchiveKind::Arj)},
      {"LZH -lh5-", "x", padded("\x20\x1F-lh5-", 64), only(ArchiveKind::Lzh)},
      {"LZH -lzs-", "x", padded("\x20\x1F-lzs-", 64), only(ArchiveKind::Lzh)},
      {"LZH-like without the closing dash", "x", padded("\x20\x1F-lh5x", 64), unknown},
      {"LZH method text cut short", "x", bytes("ab-lh5"), unknown},
      {"ISO descriptor at 32769", "x.iso", iso_like(40000), only(ArchiveKind::Iso)},
      {"ISO image one byte too short", "x.iso", iso_like(32773), unknown},
      {"old TAR with a second member", "old.tar", v7_archive(), only(ArchiveKind::Tar)},
      {"old TAR header with a wrong checksum", "old.tar", bad_checksum, unknown},
      {"TAR header starting with a zero byte", "z.tar", joined(zero_first, Bytes(512, 0)), unknown},
      {"ustar magic decides alone", "u.tar", joined(padded("", 257), padded("ustar", 255)), only(ArchiveKind::Tar)},
      {"gzip too short to decode", "broken.gz", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3},
       {ArchiveKind::Compressed, StreamKind::Gzip}},
      {"raw LZMA by its extension", "data.lzma", joined(lzma_head, Bytes(20, 0)),
       {ArchiveKind::Compressed, StreamKind::Lzma}},
      {"raw LZMA bytes under another name", "data.bin", joined(lzma_head, Bytes(20, 0)), unknown},
      {"raw LZMA with a properties byte too large", "data.lzma", joined(lzma_too_big, Bytes(20, 0)), unknown},
      {"raw LZMA name, 12 bytes", "data.lzma", padded("\x5D", 12), unknown},
      {"unknown data", "noise", test::random_bytes(5000, 77), unknown},
  };
  TempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    // A numbered folder for each case lets many of them share a name such as "x" while keeping it
    // exact, which matters where the extension decides.
    const auto path = dir / std::to_string(index++) / c.name;
    test::write_file(path, c.content);
    EXPECT_EQ(kind_of_file(path), c.expected) << c.what;
  }
}

TEST(KindOfFile, PlainTarWhoseFirstMemberStartsWithPkIsTar) {
  BROSK_REQUIRE_TOOL("tar");
  TempDir dir;
  test::write_file(dir / "src" / "PKGBUILD", "pkgname=brosk\npkgver=1\n");
  const auto archive = dir / "package.tar";
  ASSERT_EQ(test::run_tool({"tar", "-cf", archive.string(), "-C", (dir / "src").string(), "PKGBUILD"}).exit_code, 0);
  // A TAR header opens with the member's name, so this file really begins with "PK". Those two
  // letters alone must not make it a ZIP.
  ASSERT_EQ(test::read_file(archive)[0], 'P');
  EXPECT_EQ(kind_of_file(archive), (DetectedKind{ArchiveKind::Tar, StreamKind::None}));
}

TEST(KindOfFile, SignatureWinsOverTheExtension) {
  BROSK_REQUIRE_TOOL("lzip");
  TempDir dir;
  // The index relies on the order of all_codecs, and the assertion below stops the test if that
  // order changes.
  const auto& lzip = test::all_codecs()[5];
  ASSERT_EQ(lzip.kind, StreamKind::Lzip);
  test::write_file(dir / "data", test::compressible_bytes(2000, 1));
  const auto packed = test::compress_with(lzip, dir / "data");
  // ".TLZ" is also accepted as a name for raw LZMA, so this file has a signature and an extension
  // that disagree.
  std::filesystem::rename(packed, dir / "data.TLZ");
  EXPECT_EQ(kind_of_file(dir / "data.TLZ"), (DetectedKind{ArchiveKind::Compressed, StreamKind::Lzip}));
}

// Paths that cannot be read as files, whether absent or a folder, give the unknown kind and not an
// exception.
TEST(KindOfFile, UnreadablePathsAreUnknown) {
  TempDir dir;
  const DetectedKind unknown{ArchiveKind::Unknown, StreamKind::None};
  EXPECT_EQ(kind_of_file(dir / "missing.zip"), unknown);
  std::filesystem::create_directory(dir / "folder.tar");
  EXPECT_EQ(kind_of_file(dir / "folder.tar"), unknown);
  EXPECT_FALSE(is_klna_file(dir / "missing.klna"));
}

// All four bytes must be present and the case must match: "KLN" is too short and "klna" is a
// different text.
TEST(IsKlnaFile, FirstFourBytes) {
  TempDir dir;
  test::write_file(dir / "a", "KLNA");
  test::write_file(dir / "b", "KLN");
  test::write_file(dir / "c", "klna....");
  EXPECT_TRUE(is_klna_file(dir / "a"));
  EXPECT_FALSE(is_klna_file(dir / "b"));
  EXPECT_FALSE(is_klna_file(dir / "c"));
}

TEST(IsTarHeader, ChecksumFieldForms) {
  const Bytes base = v7_header("member.txt", 10);
  const unsigned sum = header_sum(base);
  char digits[16];
  auto octal = [&](const char* format, unsigned value) {
    // The buffer is overwritten by every call, but the lambda returns a copy, so two calls can be
    // joined in one expression.
    std::snprintf(digits, sizeof digits, format, value);
    return std::string(digits);
  };
  struct Case {
    std::string field;
    bool expected;
  };
  // Accepted are digits that a zero, a space or the end of the field closes, with leading spaces
  // or one plus sign. A second sign, a minus or an 8 spoils the field. The split case has the
  // right digits with a space between them: a sum of 4012, octal 7654, gives "007 654".
  const std::vector<Case> cases{
      {octal("%06o", sum) + std::string("\0 ", 2), true},
      {octal("%07o", sum), true},
      {octal(" %06o", sum), true},
      {octal("%o", sum) + "  ", true},
      {octal("+%06o", sum), true},
      {octal("++%05o", sum), false},
      {octal("-%06o", sum), false},
      {"+", false},
      {"-", false},
      {"", false},
      {"        ", false},
      {octal("%06o", sum + 1), false},
      {octal("%06o", sum).replace(2, 1, "8"), false},
      {octal("%03o", sum >> 9) + " " + octal("%03o", sum & 0777), false},
      {"\xFF" + octal("%06o", sum), false},
  };
  for (const Case& c : cases) {
    // Starts from the good header each time. The sum ignores the checksum field, so the value
    // computed once fits every case.
    Bytes header = base;
    set_checksum_field(header, c.field);
    EXPECT_EQ(is_tar_header(header), c.expected) << "field \"" << c.field << "\"";
  }
  EXPECT_TRUE(is_tar_header(base));
  // One byte less than a full header block is refused, even though the checksum field is whole.
  EXPECT_FALSE(is_tar_header(std::span(base).first(511)));
}

// A complete signature is enough without a name, and a name does not make up for a cut signature.
// Raw LZMA has no signature, so it needs a plausible head together with a .lzma or .tlz extension
// in either case; "lzma" without a dot does not count.
TEST(DetectStreamKind, SignaturesThenTheLzmaNames) {
  struct Case {
    Bytes head;
    std::string name;
    StreamKind expected;
  };
  // 13 bytes is the length of a raw LZMA header, 1 for properties, 4 for the dictionary size and 8
  // for the unpacked size, so the 12-byte head below is refused.
  const Bytes lzma = padded("\x5D", 13);
  Bytes lzma_e0 = lzma;
  lzma_e0[0] = 0xE0;
  Bytes lzma_e1 = lzma;
  lzma_e1[0] = 0xE1;
  const std::vector<Case> cases{
      {{0x1F, 0x8B}, "", StreamKind::Gzip},
      {{0x1F}, "x.gz", StreamKind::None},
      {bytes("BZh9"), "", StreamKind::Bzip2},
      {bytes("BZ"), "x.bz2", StreamKind::None},
      {{0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00}, "", StreamKind::Xz},
      {{0xFD, 0x37, 0x7A, 0x58, 0x5A}, "x.xz", StreamKind::None},
      {bytes("LZIP"), "", StreamKind::Lzip},
      {bytes("LZIP\x01"), "x.lzma", StreamKind::Lzip},
      {{0x28, 0xB5, 0x2F, 0xFD}, "", StreamKind::Zstd},
      {{0x04, 0x22, 0x4D, 0x18}, "", StreamKind::Lz4},
      {lzma, "x.lzma", StreamKind::Lzma},
      {lzma, "BACKUP.TLZ", StreamKind::Lzma},
      {lzma_e0, "x.lzma", StreamKind::Lzma},
      {lzma_e1, "x.lzma", StreamKind::None},
      {padded("\x5D", 12), "x.lzma", StreamKind::None},
      {lzma, "x.lz", StreamKind::None},
      {lzma, "x.bin", StreamKind::None},
      {lzma, "lzma", StreamKind::None},
      {{}, "x.lzma", StreamKind::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detect_stream_kind(c.head, c.name), c.expected) << "name \"" << c.name << "\"";
}

TEST(LowerExtension, NamesAndPaths) {
  struct Case {
    std::string name;
    std::optional<std::string> expected;
  };
  // A trailing dot gives an empty extension, which is not the same as none. Only ASCII letters are
  // lowered, so the bytes C3 84 stay as they are, and an extension that is not valid UTF-8 gives
  // none at all.
  const std::vector<Case> cases{
      {"Archive.TAR.GZ", "gz"},
      {"notes.txt", "txt"},
      {".bashrc", std::nullopt},
      {"x.", ""},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"README", std::nullopt},
      {"some.dir/README", std::nullopt},
      {"some.dir/photo.JPG", "jpg"},
      {"..x", "x"},
      {"a.\xC3\x84Z", "\xC3\x84z"},
      {"bad.\xFFgz", std::nullopt},
      {"bad.\xC3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lower_extension(c.name), c.expected) << "name \"" << c.name << "\"";
    // The path overload must agree with the text one, including for names whose bytes are not
    // valid UTF-8.
    EXPECT_EQ(lower_extension(std::filesystem::path(c.name)), c.expected) << "path \"" << c.name << "\"";
  }
  EXPECT_EQ(lower_extension("x.Zst"), "zst");
}

// Whole entries are compared, case included, so "g" does not match "gz" and an extension has to be
// lowered beforehand. The two tables are separate: "tgz" is not a single stream and plain "tar" is
// not a compressed one.
TEST(IsOneOf, ExactEntriesOfTheTable) {
  EXPECT_TRUE(is_one_of("gz", single_stream_extensions));
  EXPECT_TRUE(is_one_of("lz4", single_stream_extensions));
  EXPECT_FALSE(is_one_of("GZ", single_stream_extensions));
  EXPECT_FALSE(is_one_of("tgz", single_stream_extensions));
  EXPECT_FALSE(is_one_of("g", single_stream_extensions));
  EXPECT_FALSE(is_one_of("", single_stream_extensions));
  EXPECT_TRUE(is_one_of("tzst", compressed_tar_extensions));
  EXPECT_TRUE(is_one_of("tbz2", compressed_tar_extensions));
  EXPECT_FALSE(is_one_of("tar", compressed_tar_extensions));
}

}  // namespace
}  // namespace brosk
