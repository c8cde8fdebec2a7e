// The TAR reader on crafted archives: header variants, records, numbers, checksums, entry types, the end
// rules and every error, each case read three ways (data read, data skipped, a trickling source).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/tar_builder.hpp"
#include "formats_tar/tar_read_helpers.hpp"

namespace brosk::test {
namespace {

using K = TarEntryKind;

struct Expected {
  std::string path;
  K kind;
  std::string data;  // compared when the data were read
};

// The archive is a function, so its bytes are built when the test runs and not when the table is
// made.
struct Case {
  const char* label;
  std::function<std::vector<std::uint8_t>()> archive;
  std::vector<Expected> entries;
  std::string error;  // empty: the walk ends cleanly
};

// GoogleTest finds this by argument lookup and prints the label in its messages instead of the raw
// bytes of the object.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

// Applies a change to a finished header and seals it again afterwards. The order matters: a change
// made after sealing leaves a stale checksum, and the reader would report that instead of the
// condition the case is about.
TarBlock with(TarBlock block, const std::function<void(TarBlock&)>& change) {
  change(block);
  tar_seal(block);
  return block;
}

// A block whose checksum only the signed byte sum explains, as some old writers computed it.
TarBlock signed_checksum_header() {
  TarBlock block = tar_header("caf\xc3\xa9.txt", '0', 3);
  // The checksum is defined over a header whose own eight-byte field holds blanks, so they must be
  // in place before the sum is taken.
  std::fill_n(block.begin() + 148, 8, std::uint8_t{' '});
  int sum = 0;
  // The two bytes of the accented letter are above 0x7F and count 256 less each when signed (0xC3
  // is 195 or -61), so this sum is 512 below the unsigned one. A name in plain ASCII would give
  // the same sum both ways and test nothing.
  for (const std::uint8_t b : block) sum += static_cast<std::int8_t>(b);
  char text[8];
  std::snprintf(text, sizeof text, "%06o", sum);
  tar_put(block, 148, 8, text);
  // Offset 155 is the last byte of the field, which now holds six octal digits, a NUL and a blank.
  block[155] = ' ';
  return block;
}

// 120 + 1 + 90 + 4 = 215 characters, more than the 100 bytes of the header's name field.
const std::string long_name = std::string(120, 'n') + "/" + std::string(90, 'm') + ".txt";

// The 600-byte comment pushes the records past one 512-byte block, so their data span several
// blocks. The path record is there to show that it renames no later entry.
const std::string global_records = pax_record("path", "global-name") + pax_record("comment", std::string(600, 'c'));

std::vector<Case> cases() {
  return {
      {"v7_with_slash_folders",
       [] {
         // Type NUL marks a plain file in old headers, so only the trailing slash of "old/" tells
         // that it is a folder.
         TarBuilder b;
         b.block(tar_header("old/", '\0', 0, 0, TarMagic::None))
             .block(tar_header("old/a.txt", '\0', 2, 0, TarMagic::None))
             .data("hi")
             .end();
         return b.bytes();
       },
       {{"old/", K::Directory, ""}, {"old/a.txt", K::File, "hi"}},
       ""},
      {"ustar_prefix",
       [] {
         // The prefix field starts at offset 345 and is joined to the name with a slash: "pre/fix"
         // and "name.txt" give "pre/fix/name.txt".
         TarBuilder b;
         b.block(with(tar_header("name.txt", '0', 1), [](TarBlock& h) { tar_put(h, 345, 155, "pre/fix"); }))
             .data("x")
             .end();
         return b.bytes();
       },
       {{"pre/fix/name.txt", K::File, "x"}},
       ""},
      {"gnu_magic_ignores_prefix_area",
       [] {
         // Under the GNU magic the bytes at offset 345 are not a prefix. Reading them as one would
         // turn the name into "07654321012/name.txt".
         TarBuilder b;
         b.block(with(tar_header("name.txt", '0', 1, 0, TarMagic::Gnu),
                      [](TarBlock& h) { tar_put(h, 345, 12, "07654321012"); }))
             .data("x")
             .end();
         return b.bytes();
       },
       {{"name.txt", K::File, "x"}},
       ""},
      {"gnu_long_name_and_long_link",
       [] {
         // K and L records may both precede one entry, and both belong to it alone. The header
         // after the second L record holds just the first 100 characters of the name, and
         // "plain.txt" shows that a long name is used up after one entry.
         TarBuilder b;
         b.record('K', std::string(300, 't') + '\0')
             .record('L', "links/" + std::string(200, 'l') + '\0')
             .entry("links/short", '2')
             .record('L', long_name + '\0')
             .file(long_name.substr(0, 100), "long")
             .file("plain.txt", "p")
             .end();
         return b.bytes();
       },
       {{"links/" + std::string(200, 'l'), K::Other, ""}, {long_name, K::File, "long"}, {"plain.txt", K::File, "p"}},
       ""},
      {"pax_path_and_size",
       [] {
         // The header says size 0 and the pax record says 5. If the record were ignored, the block
         // holding "12345" would be taken for the next header.
         TarBuilder b;
         b.record('x', pax_record("path", long_name) + pax_record("size", "5") + pax_record("mtime", "1.5"))
             .block(tar_header("short", '0', 0))
             .data("12345")
             .file("next.txt", "n")
             .end();
         return b.bytes();
       },
       {{long_name, K::File, "12345"}, {"next.txt", K::File, "n"}},
       ""},
      {"pax_path_wins_over_long_name",
       [] {
         TarBuilder b;
         b.record('L', std::string("from-gnu") + '\0').record('x', pax_record("path", "from-pax")).file("hdr", "v").end();
         return b.bytes();
       },
       {{"from-pax", K::File, "v"}},
       ""},
      {"pax_empty_value_clears",
       [] {
         // A later record replaces an earlier one with the same key, and an empty value removes
         // it, so the name in the header counts again.
         TarBuilder b;
         b.record('x', pax_record("path", "gone") + pax_record("path", "")).file("header-name", "v").end();
         return b.bytes();
       },
       {{"header-name", K::File, "v"}},
       ""},
      {"pax_trailing_nuls_and_unknown_keys",
       [] {
         // The NULs after the last record are accepted as padding; other trailing bytes are
         // refused, as the malformed record test shows.
         TarBuilder b;
         b.record('x', pax_record("SCHILY.xattr.user.a", "b") + pax_record("path", "p.txt") + std::string(20, '\0'))
             .file("h", "v")
             .end();
         return b.bytes();
       },
       {{"p.txt", K::File, "v"}},
       ""},
      {"global_header_is_an_entry_and_applies_nowhere",
       [] {
         // The global header is listed as an entry of kind Other with its records as data, and
         // "a.txt" keeps its own name.
         TarBuilder b;
         b.record('g', global_records).file("a.txt", "a").end();
         return b.bytes();
       },
       {{"PaxHeader", K::Other, global_records}, {"a.txt", K::File, "a"}},
       ""},
      {"signed_checksum",
       [] {
         TarBuilder b;
         b.block(signed_checksum_header()).data("abc").end();
         return b.bytes();
       },
       {{"caf\xc3\xa9.txt", K::File, "abc"}},
       ""},
      {"base256_size",
       [] {
         TarBuilder b;
         b.block(with(tar_header("big.bin", '0', 0), [](TarBlock& h) {
            tar_put(h, 124, 12, "");
            // The high bit of the first byte marks a base-256 number. Its lowest byte is the last
            // of the field, offset 135, so the size is 3.
            h[124] = 0x80;
            h[135] = 3;
          }))
             .data("xyz")
             .end();
         return b.bytes();
       },
       {{"big.bin", K::File, "xyz"}},
       ""},
      {"size_ends_at_a_leading_nul",
       [] {
         TarBuilder b;
         // The size is 0 because the field starts with a NUL. If the digits behind it counted,
         // octal 16 would be 14 bytes and the header of "next.txt" would be passed over as data.
         // The literal is in two parts because "\0" followed by digits would read as one longer
         // octal escape.
         b.block(with(tar_header("zero.txt", '0', 0),
                      [](TarBlock& h) { tar_put(h, 124, 12, std::string_view("\0\0\0\0\0\0\0" "0016", 12)); }))
             .file("next.txt", "n")
             .end();
         return b.bytes();
       },
       {{"zero.txt", K::File, ""}, {"next.txt", K::File, "n"}},
       ""},
      {"every_other_type_passed_over",
       [] {
         TarBuilder b;
         // Each type carries seven bytes of data, even links and the folder, so the reader must go
         // by the size in the header to find the next one. Of these types, only '5' reads as a
         // folder.
         for (const char type : std::string("1234567DIMNVXZ")) b.entry(std::string("t-") + type, type, "payload");
         b.file("last.txt", "still read").end();
         return b.bytes();
       },
       {{"t-1", K::Other, "payload"},
        {"t-2", K::Other, "payload"},
        {"t-3", K::Other, "payload"},
        {"t-4", K::Other, "payload"},
        {"t-5", K::Directory, "payload"},
        {"t-6", K::Other, "payload"},
        {"t-7", K::Other, "payload"},
        {"t-D", K::Other, "payload"},
        {"t-I", K::Other, "payload"},
        {"t-M", K::Other, "payload"},
        {"t-N", K::Other, "payload"},
        {"t-V", K::Other, "payload"},
        {"t-X", K::Other, "payload"},
        {"t-Z", K::Other, "payload"},
        {"last.txt", K::File, "still read"}},
       ""},
      {"old_gnu_sparse_with_extension_blocks",
       [] {
         TarBuilder b;
         TarBlock ext1{}, ext2{};
         ext1[504] = 1;  // another extension block follows
         // The flag at offset 482 announces the first extension block, and the one at 504 in each
         // extension block announces another. The size of 4 does not include these blocks, so the
         // data start only after ext2.
         b.block(with(tar_header("sparse", 'S', 4, 0, TarMagic::Gnu), [](TarBlock& h) { h[482] = 1; }))
             .block(ext1)
             .block(ext2)
             .data("held")
             .file("after.txt", "after")
             .end();
         return b.bytes();
       },
       {{"sparse", K::Other, "held"}, {"after.txt", K::File, "after"}},
       ""},
      {"pax_sparse_map_is_not_a_plain_file",
       [] {
         // The header itself is that of a plain file, and the GNU.sparse records alone make the
         // entry Other. Its path stays the one in the header, and its data are the stored bytes,
         // with the map in front.
         TarBuilder b;
         b.record('x', pax_record("GNU.sparse.major", "1") + pax_record("GNU.sparse.minor", "0") +
                           pax_record("GNU.sparse.name", "holes.img"))
             .file("./GNUSparseFile.1/holes.img", "1\n0\n4\nheld")
             .file("after.txt", "after")
             .end();
         return b.bytes();
       },
       {{"./GNUSparseFile.1/holes.img", K::Other, "1\n0\n4\nheld"}, {"after.txt", K::File, "after"}},
       ""},
      {"first_zero_block_ends",
       [] {
         // A single block of zeros is enough to end the archive; the file behind it is not listed.
         TarBuilder b;
         b.file("one.txt", "1").raw(std::string(512, '\0')).file("second-archive.txt", "2").end();
         return b.bytes();
       },
       {{"one.txt", K::File, "1"}},
       ""},
      {"end_at_a_header_boundary",
       [] {
         // There are no end blocks here. Input that stops exactly where a header would start is a
         // clean end, unlike the partial header in cut_in_header.
         TarBuilder b;
         b.file("one.txt", "1").file("two.txt", std::string(512, '2'));
         return b.bytes();
       },
       {{"one.txt", K::File, "1"}, {"two.txt", K::File, std::string(512, '2')}},
       ""},
      {"empty_archive", [] { return std::vector<std::uint8_t>{}; }, {}, ""},
      {"records_then_end",
       [] {
         // A long name with no entry after it is dropped without an error.
         TarBuilder b;
         b.record('L', "orphan").end();
         return b.bytes();
       },
       {},
       ""},
      {"cut_in_data",
       [] {
         // The header promises 1000 bytes and ten follow. The entry is still listed with what was
         // there, and the error comes after it, in all three modes.
         TarBuilder b;
         b.block(tar_header("cut.bin", '0', 1000)).raw("only these");
         return b.bytes();
       },
       {{"cut.bin", K::File, "only these"}},
       "unexpected EOF during skip"},
      {"cut_in_padding",
       [] {
         // The three data bytes are complete, but the 509 bytes that fill up their block are
         // missing, which is an error as well.
         TarBuilder b;
         b.block(tar_header("pad.txt", '0', 3)).raw("abc");
         return b.bytes();
       },
       {{"pad.txt", K::File, "abc"}},
       "unexpected EOF during skip"},
      {"cut_in_header",
       [] {
         TarBuilder b;
         b.file("ok.txt", "ok");
         const TarBlock next = tar_header("next.txt", '0', 1);
         // 300 of the 512 header bytes: once a header has begun, the end of the input is an error.
         b.raw(std::string(reinterpret_cast<const char*>(next.data()), 300));
         return b.bytes();
       },
       {{"ok.txt", K::File, "ok"}},
       "failed to read entire block"},
      {"cut_in_long_name",
       [] {
         TarBuilder b;
         // The record declares 700 bytes and 600 follow. The cut comes before any real entry, so
         // nothing is listed.
         b.block(tar_header("././@LongLink", 'L', 700, 0, TarMagic::Gnu)).raw(std::string(600, 'n'));
         return b.bytes();
       },
       {},
       "failed to read entire block"},
      {"cut_in_sparse_extension",
       [] {
         TarBuilder b;
         // The flag announces an extension block that never comes. The error replaces the entry,
         // because the extension blocks are read before the entry is handed out.
         b.block(with(tar_header("sparse", 'S', 0, 0, TarMagic::Gnu), [](TarBlock& h) { h[482] = 1; }));
         return b.bytes();
       },
       {},
       "failed to read entire block"},
      {"bad_checksum",
       [] {
         TarBuilder b;
         TarBlock h = tar_header("x.txt", '0', 1);
         // Changed after the checksum was computed and deliberately not sealed again.
         h[0] ^= 1;
         b.block(h).data("x").end();
         return b.bytes();
       },
       {},
       "TAR header checksum mismatch"},
      {"checksum_not_octal",
       [] {
         TarBuilder b;
         TarBlock h = tar_header("x.txt", '0', 1);
         tar_put(h, 148, 8, "12a4");
         b.block(h).data("x").end();
         return b.bytes();
       },
       {},
       "TAR header checksum mismatch"},
      {"size_not_octal",
       [] {
         TarBuilder b;
         // 9 is not an octal digit. The header is sealed again, so the checksum passes and the
         // size is what gets refused.
         b.block(with(tar_header("x.txt", '0', 1), [](TarBlock& h) { tar_put(h, 124, 12, "00000000009"); })).end();
         return b.bytes();
       },
       {},
       "invalid size in TAR header"},
      {"negative_base256_size",
       [] {
         TarBuilder b;
         // With all bits set the field is the base-256 form of -1. A size refuses it, while the
         // time field in TarTimes accepts the same bytes.
         b.block(with(tar_header("x.txt", '0', 1), [](TarBlock& h) { std::fill_n(h.begin() + 124, 12, 0xFF); })).end();
         return b.bytes();
       },
       {},
       "invalid size in TAR header"},
      {"long_name_over_the_cap_allocates_nothing",
       [] {
         TarBuilder b;
         // Byte 131 stands four places before the last byte of the field, so a 1 there means 256^4
         // = 2^32. No data follow the header, yet the error names the cap and not a cut, so the
         // size is judged before any data are read.
         b.block(with(tar_header("././@LongLink", 'L', 0, 0, TarMagic::Gnu), [](TarBlock& h) {
            tar_put(h, 124, 12, "");
            h[124] = 0x80;
            h[131] = 1;  // 2^32 bytes
          }));
         return b.bytes();
       },
       {},
       "TAR long name or pax record larger than 1 MiB"},
      {"pax_just_over_the_cap",
       [] {
         TarBuilder b;
         b.block(tar_header("PaxHeader", 'x', tar_record_cap + 1));
         return b.bytes();
       },
       {},
       "TAR long name or pax record larger than 1 MiB"},
      {"long_name_at_the_cap",
       [] {
         TarBuilder b;
         // A record of exactly the cap is still accepted, so the limit is inclusive. The name has
         // no closing NUL here and is used whole.
         b.record('L', std::string(tar_record_cap, 'c')).file("short", "s").end();
         return b.bytes();
       },
       {{std::string(tar_record_cap, 'c'), K::File, "s"}},
       ""},
      {"pax_size_not_decimal",
       [] {
         TarBuilder b;
         b.record('x', pax_record("size", "-1")).file("x", "x").end();
         return b.bytes();
       },
       {},
       "invalid size in pax record"},
      {"pax_size_overflow",
       [] {
         TarBuilder b;
         // This is 2^64, one more than a 64-bit size can hold; it must be refused and not wrap
         // around to 0.
         b.record('x', pax_record("size", "18446744073709551616")).file("x", "x").end();
         return b.bytes();
       },
       {},
       "invalid size in pax record"},
  };
}

// The mode's numeric value picks the word, so the array must keep the order of the enumerators in
// DataMode. GoogleTest needs unique names of letters, digits and underscores, which limits the
// labels in the table too.
std::string case_name(const Case& c, DataMode mode) {
  static const char* const modes[] = {"read", "skip", "trickle"};
  return std::string(c.label) + "_" + modes[static_cast<int>(mode)];
}

class CraftedArchive : public ::testing::TestWithParam<std::tuple<Case, DataMode>> {};

TEST_P(CraftedArchive, ReadsAsExpected) {
  const auto& [c, mode] = GetParam();
  const std::vector<std::uint8_t> archive = c.archive();
  const TarWalk walk = walk_tar(archive, mode);
  // Stops the test on a wrong count, as the loop indexes both lists by the same position.
  ASSERT_EQ(walk.entries.size(), c.entries.size());
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    EXPECT_EQ(walk.entries[i].path, c.entries[i].path) << i;
    EXPECT_EQ(walk.entries[i].kind, c.entries[i].kind) << i;
    // In Skip mode the walk leaves the data empty, so there is nothing to compare.
    if (mode != DataMode::Skip) {
      EXPECT_EQ(walk.entries[i].data, c.entries[i].data) << i;
    }
  }
  if (c.error.empty()) {
    EXPECT_FALSE(walk.error) << walk.error->message();
  } else {
    ASSERT_TRUE(walk.error);
    EXPECT_EQ(walk.error->message(), c.error);
    // The reader's own errors never read as a decoder's early end, which the driver words differently.
    EXPECT_EQ(walk.error->kind(), IoErrorKind::InvalidData);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedArchive,
                         ::testing::Combine(::testing::ValuesIn(cases()),
                                            ::testing::Values(DataMode::Read, DataMode::Skip, DataMode::Trickle)),
                         [](const auto& info) { return case_name(std::get<0>(info.param), std::get<1>(info.param)); });

// A well-formed record is "9 path=x" with a newline: the length counts its own digits, the blank,
// the key, the equals sign, the value and the newline.
TEST(PaxRecords, MalformedRecordsAreRefused) {
  const std::vector<std::string> malformed = {
      "abc path=x\n",                           // length not a number
      "12 path=x\n",                            // length past the data
      "9 path=x\n\n",                           // record does not end where its length says
      "8 pathx\n",                              // no "="
      "6 =xy\n",                                // empty key
      "3 x\n",                                  // length shorter than any record
      "path=x\n",                               // no length at all
      pax_record("path", "ok") + "junk",        // trailing bytes that are not NULs
  };
  for (const std::string& records : malformed) {
    TarBuilder b;
    b.record('x', records).file("x", "x").end();
    const TarWalk walk = walk_tar(b.bytes(), DataMode::Read);
    ASSERT_TRUE(walk.error) << records;
    EXPECT_EQ(walk.error->message(), "malformed pax record") << records;
    // The error must come before the entry the records belong to, so that no entry appears with
    // half of its records applied.
    EXPECT_TRUE(walk.entries.empty()) << records;
  }
}

// The function writes the 12-byte time field at offset 136; no mtime means that the field gives no
// usable time.
struct TimeCase {
  const char* label;
  std::function<void(TarBlock&)> field;
  std::optional<std::uint64_t> mtime;
};

TEST(TarTimes, TheHeaderFieldDecides) {
  // The returned function keeps only the pointer, which is fine for string literals since they
  // live as long as the program. Octal 13727410000 is 1600000000.
  auto octal = [](const char* text) { return [text](TarBlock& h) { tar_put(h, 136, 12, text); }; };
  const std::vector<TimeCase> table = {
      {"octal", octal("13727410000"), 1'600'000'000},
      {"leading blank", octal(" 13727410000"), 1'600'000'000},
      {"trailing blank", octal("13727410000 "), 1'600'000'000},
      {"digit after a blank", octal("1372741000 1"), std::nullopt},
      {"ends at its NUL", [](TarBlock& h) { tar_put(h, 136, 12, std::string_view("0000010\0zzzz", 12)); }, 8},
      {"NUL first", [](TarBlock& h) { tar_put(h, 136, 12, std::string_view("\0" "0000010", 8)); }, std::nullopt},
      {"invalid digit", octal("1372454300x"), std::nullopt},
      {"empty", octal(""), std::nullopt},
      {"base-256", [](TarBlock& h) {
         // The field runs from offset 136 to 147, so its last eight bytes start at 140 and the
         // 0xFF at 138 lies before them. In the negative case those eight bytes are all 0xFF,
         // which gives UINT64_MAX.
         tar_put(h, 136, 12, "");
         h[136] = 0x80;
         h[138] = 0xFF;  // ignored: only the last eight bytes count
         h[147] = 0x2A;
       }, 0x2A},
      {"base-256 negative", [](TarBlock& h) { std::fill_n(h.begin() + 136, 12, 0xFF); }, UINT64_MAX},
  };
  for (const TimeCase& t : table) {
    TarBuilder b;
    // A pax mtime is never consulted, and a bad time does not spill into the next entry.
    b.record('x', pax_record("mtime", "12345")).block(with(tar_header("t", '0', 0), t.field));
    b.file("next", "").end();
    const TarWalk walk = walk_tar(b.bytes(), DataMode::Skip);
    ASSERT_FALSE(walk.error) << t.label;
    // Both entries must be there: an unreadable time leaves mtime empty but does not end the walk.
    ASSERT_EQ(walk.entries.size(), 2u) << t.label;
    EXPECT_EQ(walk.entries[0].mtime, t.mtime) << t.label;
    EXPECT_EQ(walk.entries[1].mtime, 1'600'000'000u) << t.label;
  }
}

// A source that ends with an error of its own after `limit` bytes, as a decoder does on a cut stream.
class FailingAfter final : public Reader {
 public:
  FailingAfter(std::span<const std::uint8_t> bytes, std::size_t limit) : inner_(bytes), limit_(limit) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // Fails on the read after the limit was reached, and on each one after that. With a limit of
    // 1000, two requests for 512 bytes get 512 and 488, and the third gets the error.
    if (done_ >= limit_) return io_fail(IoErrorKind::UnexpectedEof, "stream cut short");
    auto n = inner_.read(buf.first(std::min(buf.size(), limit_ - done_)));
    if (n) done_ += *n;
    return n;
  }

 private:
  MemoryReader inner_;
  std::size_t limit_;
  std::size_t done_ = 0;
};

TEST(TarReader, SourceErrorsPassThroughUnchanged) {
  TarBuilder b;
  // The header of "a.txt" takes bytes 0 to 511, and its 2000 data bytes fill four blocks up to
  // 2560, where the header of "b.txt" starts. A limit of 2560 thus fails right at a header
  // boundary, where a source that simply ended would count as a clean end; the error must not be
  // mistaken for that.
  b.file("a.txt", std::string(2000, 'a')).file("b.txt", "b").end();
  // Cut inside a header, inside data that is read, and inside data that is skipped.
  for (const std::size_t limit : {100u, 1000u, 2560u}) {
    for (const DataMode mode : {DataMode::Read, DataMode::Skip}) {
      FailingAfter source(b.bytes(), limit);
      const TarWalk walk = walk_tar(source, mode);
      ASSERT_TRUE(walk.error) << limit;
      EXPECT_EQ(walk.error->kind(), IoErrorKind::UnexpectedEof) << limit;
      EXPECT_EQ(walk.error->message(), "stream cut short") << limit;
    }
  }
}

TEST(TarReader, AnswersNothingOnceEnded) {
  TarBuilder b;
  // The first archive is one header block, one data block and then zeros, so the reader should
  // stop after three blocks. A second archive follows to show that repeated calls to next() do not
  // run on into it.
  b.file("a", "a").end().file("b", "b").end();
  MemoryReader source(b.bytes());
  TarReader reader(source);
  ASSERT_TRUE(reader.next().value());
  for (int i = 0; i < 3; ++i) {
    auto next = reader.next();
    // The end is a successful result that holds no entry, not an error, and it stays so on each
    // further call.
    ASSERT_TRUE(next);
    EXPECT_FALSE(*next);
  }
  // Nothing past the first end block was read.
  EXPECT_EQ(source.position(), 3u * 512);
}

}  // namespace
}  // namespace brosk::test
