// The ISO 9660 branch end to end on crafted images: the volume chosen, the walk with its limits, the
// Rock Ridge relocation and continued names, extents, failures as the user sees them, cancellation.
#include <gtest/gtest.h>

#include "format_test_helpers.hpp"
#include "formats/iso9660/iso_extent_reader.hpp"
#include "support/iso_builder.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

constexpr DetectedKind iso{ArchiveKind::Iso, StreamKind::None};

IsoBytes text(std::string_view s) { return IsoBytes(s.begin(), s.end()); }

IsoBytes cat(std::initializer_list<IsoBytes> parts) {
  IsoBytes out;
  for (const IsoBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The flags byte is 0 for an ordinary file; the directory helper below sets 0x02, the directory
// bit of ISO 9660, and tests that split a file pass 0x80, which says that another extent follows.
IsoRecordFields file_record(std::string id, std::uint32_t sector, std::size_t length, IsoBytes system_use = {}) {
  return IsoRecordFields(std::move(id), sector, static_cast<std::uint32_t>(length), 0, std::move(system_use));
}

IsoRecordFields dir_record(std::string id, std::uint32_t sector, const IsoBytes& dir, IsoBytes system_use = {}) {
  return IsoRecordFields(std::move(id), sector, static_cast<std::uint32_t>(dir.size()), 0x02, std::move(system_use));
}

struct Extracted {
  FormatResult result;
  std::map<std::string, TreeItem> tree;
};

// Writes the image, checks that it is recognised as ISO, and extracts it into a folder that is
// deleted on return; the tree is therefore read into memory here. The size is handed to the image
// writer, and the sparse image test uses it to set the length.
Extracted extract_image(const IsoImage& image, std::uint64_t size = 0) {
  TempDir work;
  image.write(work / "image.iso", size);
  EXPECT_EQ(kind_of_path(work / "image.iso"), iso);
  auto result = extract_archive(work / "image.iso", iso, work / "out");
  // A failure can come before the output folder is made, in which case the tree is empty.
  return {result, fs::exists(work / "out") ? read_tree(work / "out") : std::map<std::string, TreeItem>{}};
}

std::vector<std::string> names(const std::map<std::string, TreeItem>& tree) {
  std::vector<std::string> out;
  for (const auto& [name, item] : tree) out.push_back(name + (item.type == 'd' ? "/" : ""));
  return out;
}

TEST(IsoImages, JolietPreferredAndMultiExtentFilesJoined) {
  const IsoBytes plain_root = iso_directory(20, 20, {iso_record(file_record("PLAIN.;1", 30, 3))});
  // Joliet stores names as big-endian UTF-16: nine characters in 18 bytes. The length is given
  // because the first byte is already zero and would end a plain C string.
  const std::string j_name = std::string("\0M\0i\0x\0e\0d\0.\0t\0x\0t", 18);
  const IsoBytes joliet_root =
      iso_directory(21, 21, {iso_record({j_name, 31, 2048, 0x80}), iso_record({j_name, 33, 5})});
  IsoImage image;
  image.primary(20, 2048).joliet(21, 2048).descriptor(255, 18);
  image.put(20, plain_root).put(21, joliet_root).put(30, text("abc"));
  // The extents are not adjacent: sector 31 is full and the tail starts at 33, so the join must
  // follow the records and not just read on. 2048 + 5 bytes make the file.
  image.put(31, IsoBytes(2048, 'x')).put(33, text("tail!"));
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  EXPECT_EQ(names(got.tree), (std::vector<std::string>{"Mixed.txt"}));
  EXPECT_EQ(got.tree.at("Mixed.txt").data, std::string(2048, 'x') + "tail!");
  EXPECT_EQ(got.tree.at("Mixed.txt").mtime, 1577836800);
}

TEST(IsoImages, LargeExtentsJoinedWithASmallTail) {
  // Extents large enough for the system to copy, and a small one after them that is read.
  const std::size_t first = 786 * 2048, second = 300000, tail = 100;
  IsoBytes a(first), b(second, 'b'), c(tail, 'c');
  // i * 7 alone repeats after 256 bytes and would make pages look alike; the term i / 4096 changes
  // from page to page, so a misplaced page is noticed.
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
  const IsoBytes root = iso_directory(
      20, 20, {iso_record({"BIG.;1", 40, static_cast<std::uint32_t>(first), 0x80}),
               iso_record({"BIG.;1", 900, static_cast<std::uint32_t>(second), 0x80}),
               iso_record({"BIG.;1", 1100, static_cast<std::uint32_t>(tail), 0})});
  IsoImage image;
  image.primary(20, 2048).put(20, root).put(40, a).put(900, b).put(1100, c);
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  EXPECT_EQ(got.tree.at("BIG").data, std::string(a.begin(), a.end()) + std::string(second, 'b') + std::string(tail, 'c'));
}

TEST(IsoImages, LargeExtentsOffPageBoundariesExtractWhole) {
  // Sectors of 2 KiB put every other extent half a page off: a file starting there is read, not copied
  // by the system; the bytes are the same whichever way each part comes.
  const std::size_t first = 300 * 1024, second = 400 * 1024;
  // 300 KiB is 75 whole pages of 4 KiB, so the second extent starts on a page boundary in the
  // output. Whether pages line up then depends on its sector: 400 * 2048 is 200 pages, 401 * 2048
  // is half a page more.
  IsoBytes a(first), b(second);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + i / 4096);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 5 + i / 2048);
  const std::string whole = std::string(a.begin(), a.end()) + std::string(b.begin(), b.end());
  for (const auto& [first_sector, second_sector] : {std::pair{41u, 401u}, std::pair{41u, 400u}, std::pair{40u, 401u}}) {
    const IsoBytes root =
        iso_directory(20, 20, {iso_record({"F.;1", first_sector, static_cast<std::uint32_t>(first), 0x80}),
                               iso_record({"F.;1", second_sector, static_cast<std::uint32_t>(second), 0})});
    IsoImage image;
    image.primary(20, 2048).put(20, root).put(first_sector, a).put(second_sector, b);
    const auto got = extract_image(image);
    ASSERT_TRUE(got.result) << failure_text(got.result) << " " << first_sector << "/" << second_sector;
    EXPECT_EQ(got.tree.at("F").data, whole) << first_sector << "/" << second_sector;
  }
}

TEST(IsoImages, SystemCopyOfferedOnlyWherePagesLineUp) {
  TempDir work;
  IsoImage image;
  image.primary(20, 2048).put(20, iso_directory(20, 20, {})).put(700, IsoBytes(2048 * 400, 'z'));
  image.write(work / "image.iso");
  auto file = File::open_read(work / "image.iso");
  ASSERT_TRUE(file);
  JobProgress progress;
  constexpr std::size_t big = 300 * 1024;
  struct Case {
    std::vector<IsoExtent> extents;
    std::size_t read_first;              // bytes read before asking
    std::optional<std::size_t> offered;  // what stored_block(1 MiB) answers then
  };
  // Sector 700 starts at 1433600, exactly 350 pages. In the third row 2048 bytes are read first,
  // leaving both offsets 2048 past a page. In the fourth the output offset is 2048 and sector 703
  // starts at 351.5 pages, so they agree; sector 704 starts at 352 pages and does not. The
  // smallest offer is 298 KiB and 200 KiB is refused, so the threshold lies between them.
  const Case cases[] = {
      {{{700, big}}, 0, big},                          // page-aligned image offset, file offset 0
      {{{701, big}}, 0, std::nullopt},                 // half a page off
      {{{700, big}}, 2048, big - 2048},                // both offsets half a page on: they still line up
      {{{701, 2048}, {703, big}}, 2048, big},          // the next extent lines up with the file offset
      {{{701, 2048}, {704, big}}, 2048, std::nullopt},  // ...and here is half a page off it
      {{{700, 200 * 1024}}, 0, std::nullopt},          // too small to be worth a system copy
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    bool refused = false;
    IsoExtentReader reader(*file, IsoExtentReader::Direct{&*file, &*file, &refused}, progress, cases[k].extents);
    std::vector<std::uint8_t> head(cases[k].read_first);
    if (!head.empty()) {
      ASSERT_TRUE(read_exact(reader, head)) << k;
    }
    // The question is for 1 MiB, but the answer stops at the end of the current extent.
    EXPECT_EQ(reader.stored_block(1u << 20), cases[k].offered) << k;
  }
}

TEST(IsoImages, SharedExtentsLoopsAndDepthLimit) {
  // Two records naming one directory, and one pointing back at the root.
  const IsoBytes shared = iso_directory(40, 20, {iso_record(file_record("F.;1", 50, 1))});
  // Sector 40 is walked once, through B, so A stays an empty folder although it names the same
  // directory.
  const IsoBytes root = iso_directory(20, 20,
                                      {iso_record(dir_record("A", 40, shared)), iso_record(dir_record("B", 40, shared)),
                                       iso_record(dir_record("LOOP", 20, IsoBytes(2048)))});
  IsoImage image;
  image.primary(20, 2048).put(20, root).put(40, shared).put(50, text("f"));
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  // The stack takes the last pushed first: LOOP (the root again, read once), then B, then A.
  EXPECT_EQ(names(got.tree), (std::vector<std::string>{"A/", "B/", "B/F", "LOOP/"}));

  // 70 folders nested: folders down to level 65, the 65th empty.
  IsoImage deep;
  std::vector<IsoBytes> dirs(71);
  // Built from the innermost level outwards, because a record needs the size of the directory it
  // points to; dirs[0] stays unused. Level n lies in sector 100 + n.
  for (int level = 70; level >= 1; --level) {
    const std::uint32_t sector = 100 + level;
    std::vector<IsoBytes> children;
    if (level < 70) children.push_back(iso_record(dir_record("D", sector + 1, dirs[level + 1])));
    dirs[level] = iso_directory(sector, sector - 1, children);
    deep.put(sector, dirs[level]);
  }
  deep.primary(20, 2048).put(20, iso_directory(20, 20, {iso_record(dir_record("D", 101, dirs[1]))}));
  const auto nested = extract_image(deep);
  ASSERT_TRUE(nested.result) << failure_text(nested.result);
  std::string deepest;
  for (int level = 0; level < 65; ++level) deepest += level == 0 ? "D" : "/D";
  // 65 entries and no more: the folder at level 65 is created, but the one recorded inside it is
  // not.
  EXPECT_EQ(nested.tree.size(), 65u);
  EXPECT_TRUE(nested.tree.count(deepest));
  EXPECT_FALSE(nested.tree.count(deepest + "/D"));
}

TEST(IsoImages, RockRidgeRelocationExtractsAtTheRealPlace) {
  // a/b is moved to rr_moved/b: its place in a holds a "CL" record, rr_moved holds it with "RE".
  const IsoBytes moved = iso_directory(60, 40, {iso_record(file_record("DEEP.TXT;1", 70, 4, susp_nm("deep.txt")))});
  // The record left in a is a file of sector 0 and length 0; the directory's place comes from its
  // CL entry, which names sector 60.
  const IsoBytes a = iso_directory(40, 20, {iso_record(file_record("B.;1", 0, 0, cat({susp_nm("b"), susp_cl(60)})))});
  // The RE entry marks b as moved here, so the walk must skip it; rr_moved itself is not extracted
  // either.
  const IsoBytes rr_moved =
      iso_directory(50, 20, {iso_record(dir_record("B", 60, moved, cat({susp_nm("b"), susp_re()})))});
  const IsoBytes root = iso_directory(20, 20,
                                      {iso_record(dir_record("A", 40, a, susp_nm("a"))),
                                       iso_record(dir_record("RR_MOVED", 50, rr_moved, susp_nm("rr_moved")))});
  IsoImage image;
  image.primary(20, 2048).put(20, root).put(40, a).put(50, rr_moved).put(60, moved).put(70, text("deep"));
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  EXPECT_EQ(names(got.tree), (std::vector<std::string>{"a/", "a/b/", "a/b/deep.txt"}));
  EXPECT_EQ(got.tree.at("a/b/deep.txt").data, "deep");
}

TEST(IsoImages, RockRidgeNamesContinuedElsewhere) {
  // Two long names with one prefix, each finished in a continuation area: two files, not one.
  const std::string prefix(150, 'p');
  // A name entry has 5 bytes of header, so the two take 5 + 10 = 15 and 5 + 11 = 16 bytes, the
  // lengths given to susp_ce below. With six zero bytes between them the second begins at 21.
  const IsoBytes area = cat({susp_nm("-first-end"), IsoBytes(6, 0), susp_nm("-second-end")});
  const std::size_t second_at = susp_nm("-first-end").size() + 6;
  // The 1 passed to susp_nm says that the name goes on in a later entry. HALF points at byte 2040
  // of the area's sector for 20 bytes, past the 37 bytes written there, so its name stays x.
  const IsoBytes root = iso_directory(
      20, 20,
      {iso_record(file_record("LONG1.;1", 30, 1, cat({susp_nm(prefix, 1), susp_ce(25, 0, 15)}))),
       iso_record(file_record("LONG2.;1", 31, 1, cat({susp_nm(prefix, 1), susp_ce(25, static_cast<std::uint32_t>(second_at), 16)}))),
       iso_record(file_record("HALF.;1", 32, 1, cat({susp_nm("x", 1), susp_ce(25, 2040, 20)})))});
  IsoImage image;
  image.primary(20, 2048).put(20, root).put(25, area).put(30, text("1")).put(31, text("2")).put(32, text("3"));
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  EXPECT_EQ(got.tree.at(prefix + "-first-end").data, "1");
  EXPECT_EQ(got.tree.at(prefix + "-second-end").data, "2");
  // A continuation that holds no complete entry adds nothing to the name.
  EXPECT_EQ(got.tree.at("x").data, "3");
}

TEST(IsoImages, DirectorySizeLimitOnASparseImage) {
  // A directory of 64 MiB, 67108864 bytes, is accepted and one byte more is refused.
  for (const auto& [length, ok] : std::vector<std::pair<std::uint32_t, bool>>{{64u << 20, true}, {(64u << 20) + 1, false}}) {
    IsoImage image;
    image.primary(100, length).put(100, iso_directory(100, 100, {}));
    // The image is made as long as the directory claims to be, so that the size limit is what
    // fails and not the end of the image.
    const auto got = extract_image(image, 100ULL * 2048 + length);
    if (ok) {
      EXPECT_TRUE(got.result) << failure_text(got.result);
    } else {
      EXPECT_EQ(failure_text(got.result), "I/O error: ISO: directory is too large");
    }
  }
}

struct Failure {
  const char* label;
  std::function<IsoImage()> image;
  std::string text;
};

// Two kinds of message appear: faults in the structure carry the I/O error prefix, while data
// running past the end is reported as a truncated archive without it.
TEST(IsoImages, FailuresAsTheUserSeesThem) {
  const std::vector<Failure> table = {
      {"only a boot record and the terminator",
       [] {
         IsoImage i;
         i.descriptor(0, 16).descriptor(255, 17);
         return i;
       },
       "I/O error: ISO: no ISO 9660 volumes found (possibly UDF only)"},
      {"damaged record",
       [] {
         IsoBytes root(2048, 0);
         // The first byte of a directory record is its length; 20 is less than the 33 bytes before
         // the name.
         root[0] = 20;
         IsoImage i;
         i.primary(20, 2048).put(20, root);
         return i;
       },
       "I/O error: ISO: damaged directory record"},
      {"name past its record",
       [] {
         IsoBytes root = iso_directory(20, 20, {iso_record(file_record("NAME.;1", 30, 1))});
         // The records for the folder itself and its parent take 34 bytes each, so the first child
         // starts at 68. Its byte 32 holds the name's length, and 250 reaches far past a record
         // with a seven-character name.
         root[34 * 2 + 32] = 250;
         IsoImage i;
         i.primary(20, 2048).put(20, root);
         return i;
       },
       "I/O error: ISO: damaged name in directory"},
      {"file extent past the image's end",
       [] {
         IsoImage i;
         i.primary(20, 2048).put(20, iso_directory(20, 20, {iso_record(file_record("BIG.;1", 30, 10000))}));
         i.put(30, IsoBytes(3000, 'b'));
         return i;
       },
       "ISO: the archive is truncated or damaged"},
      {"large file extent past the image's end",
       [] {
         IsoImage i;
         i.primary(20, 2048).put(20, iso_directory(20, 20, {iso_record(file_record("BIG.;1", 30, 4u << 20))}));
         i.put(30, IsoBytes((1u << 20) + 5000, 'b'));
         return i;
       },
       "ISO: the archive is truncated or damaged"},
      {"directory past the image's end",
       [] {
         IsoImage i;
         i.primary(5000, 2048);
         return i;
       },
       "ISO: the archive is truncated or damaged"},
  };
  for (const Failure& f : table) {
    const auto got = extract_image(f.image());
    EXPECT_EQ(failure_text(got.result), f.text) << f.label;
  }
}

TEST(IsoImages, ExtendedAttributeSectorsAreNotContent) {
  IsoImage image;
  // The last field gives one sector of extended attributes at the start of the extent, so the
  // content begins at 30 + 1 = 31. Reading from 30 would give AAAA instead of data.
  image.primary(20, 2048).put(20, iso_directory(20, 20, {iso_record({"F.;1", 30, 4, 0, {}, 1})}));
  image.put(30, IsoBytes(2048, 'A')).put(31, text("data"));
  const auto got = extract_image(image);
  ASSERT_TRUE(got.result) << failure_text(got.result);
  EXPECT_EQ(got.tree.at("F").data, "data");
}

// A reader that asks for a cancel once the given number of bytes were read, through its stream or,
// when it offers them, through its positioned reads.
class CancelAfter final : public SeekReader, public PositionedReader {
 public:
  CancelAfter(File file, JobProgress& progress, std::uint64_t limit, bool positioned)
      : file_(std::move(file)), progress_(progress), limit_(limit), positioned_(positioned) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override { return counted(file_.read(buf)); }
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const override {
    return counted(file_.read_at(offset, buf));
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return file_.seek(offset); }
  IoResult<std::uint64_t> length() override { return file_.length(); }
  std::uint64_t position() const override { return file_.position(); }
  const PositionedReader* positioned() const override { return positioned_ ? this : nullptr; }

 private:
  // Both ways of reading pass through here, so they share one total. A failed read is returned
  // uncounted. The method is const because read_at is, which is why done_ is mutable.
  IoResult<std::size_t> counted(IoResult<std::size_t> n) const {
    if (n && (done_ += *n) >= limit_) progress_.request_cancel();
    return n;
  }

  File file_;
  JobProgress& progress_;
  std::uint64_t limit_;
  bool positioned_;
  mutable std::uint64_t done_ = 0;
};

TEST(IsoImages, CancelDuringALargeFileLeavesNoPart) {
  TempDir work;
  IsoImage image;
  image.primary(20, 2048).put(20, iso_directory(20, 20, {iso_record(file_record("LARGE.;1", 30, 8u << 20))}));
  image.put(30, IsoBytes(8u << 20, 'L'));
  image.write(work / "image.iso");
  // File data read through the image's stream, and at their offsets past its buffer.
  for (const bool positioned : {false, true}) {
    auto file = File::open_read(work / "image.iso");
    ASSERT_TRUE(file);
    // Fresh for each round, so the cancel of the first does not carry over. It is declared before
    // the reader that refers to it.
    JobProgress progress;
    ExtractRequest request;
    request.destination = work / "out";
    auto reader = std::make_unique<CancelAfter>(std::move(*file), progress, 1u << 20, positioned);
    const auto result = extract_by_format(ArchiveKind::Iso, StreamKind::None, std::move(reader),
                                          fs::file_size(work / "image.iso"), "image.iso", request, std::nullopt,
                                          progress);
    ASSERT_FALSE(result) << positioned;
    EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled) << positioned;
    // The cancel comes at 1 MiB of 8, counting structures read as well; the bound of 4 MiB leaves
    // room for data already under way.
    EXPECT_LT(progress.bytes_done(), 4u << 20) << positioned;  // stopped soon after the cancel
    EXPECT_TRUE(read_tree(work / "out").empty()) << positioned;
  }
}

}  // namespace
}  // namespace brosk::test
