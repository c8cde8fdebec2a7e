// The LZH branch on hand-made archives: header levels and their checks, names, times as UTC, the
// unsupported-method rule, CRC-16 checks, the missing first header, truncation, links, test runs and
// cancellation.
#include <gtest/gtest.h>

#include <functional>

#include "core/bytes.hpp"
#include "formats/lzh/crc16.hpp"
#include "formats/lzh/extract_lzh.hpp"
#include "formats_lzh/lzh_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Archives are built in memory as LzhFixtureEntry values, turned into bytes by lzh_entry or
// build_lzh, and handed to extract_lzh through lzh_branch, which only swaps the order of guard and
// progress. The tests then compare the error text, where an empty string means success, and the
// tree left in the temporary folder. To damage a header, a test edits the finished bytes at fixed
// offsets, so those offsets depend on the layout that lzh_entry writes.
const Branch lzh_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_lzh(input, request, guard, progress); };

LzhFixtureEntry entry(int level, std::string name, std::string data) {
  LzhFixtureEntry e;
  e.level = level;
  e.name = std::move(name);
  e.data = std::move(data);
  // The fixture's default time is in Unix seconds, which levels 0 and 1 would read as packed DOS
  // fields, so they get the same moment as a DOS stamp.
  if (level <= 1) e.time = dos_stamp(2021, 6, 1, 12, 0, 0);
  return e;
}

LzhFixtureEntry folder(int level, std::string name) {
  // Levels 0 and 1 carry the folder's name in the name field. From level 2 it goes into the folder
  // extension and the filename extension stays empty.
  auto e = entry(level, level <= 1 ? name : "", "");
  e.method = "-lhd-";
  if (level >= 2) e.folder = name;
  return e;
}

BranchResult run(const std::vector<std::uint8_t>& archive, const TempDir& tmp, BranchRunOptions options = {}) {
  return run_branch_on(lzh_branch, archive, tmp / "out", options);
}

TEST(LzhCrc16, KnownAnswers) {
  const std::string check = "123456789";
  const auto bytes = [](std::string_view s) { return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); };
  // 0xBB3D is the published check value of this CRC for the nine digits.
  EXPECT_EQ(lzh::crc16(0, bytes(check)), 0xBB3D);
  EXPECT_EQ(lzh::crc16(0, bytes("")), 0);
  // Every length and split gives what the bit-by-bit definition gives.
  const auto data = compressible_bytes(300, 5);
  const std::string text(data.begin(), data.end());
  // Lengths run 0, 7, 14 up to 294. The split falls at a third, so 7 bytes become 2 and 5, and the
  // first part's CRC is passed in as the start value of the second.
  for (std::size_t n = 0; n <= text.size(); n += 7) {
    const std::uint16_t whole = lzh::crc16(0, bytes(std::string_view(text).substr(0, n)));
    EXPECT_EQ(whole, lzh_crc16(text.substr(0, n))) << n;
    const std::uint16_t split = lzh::crc16(lzh::crc16(0, bytes(std::string_view(text).substr(0, n / 3))),
                                           bytes(std::string_view(text).substr(n / 3, n - n / 3)));
    EXPECT_EQ(split, whole) << n;
  }
}

TEST(LzhBranch, EveryHeaderLevelWithItsFoldersAndNames) {
  for (const int level : {0, 1, 2, 3}) {
    SCOPED_TRACE(level);
    auto nested = entry(level, level <= 1 ? "sub\\deep.txt" : "deep.txt", "deep");
    // Level 0 has no extensions, so its path stays in the name field with a backslash. The other
    // levels put the folder in an extension, which replaces the name chosen above.
    if (level >= 1) {
      nested.name = "deep.txt";
      nested.folder = "sub/";
    }
    const auto archive = build_lzh({entry(level, "top.txt", "top"), folder(level, "empty"), nested});
    TempDir tmp;
    ASSERT_EQ(error_text(run(archive, tmp)), "");
    const auto tree = snapshot_tree(tmp / "out");
    // No entry stands for "sub/" itself; it has to come from the path of deep.txt.
    EXPECT_EQ(tree_listing(tree), "empty/\nsub/\nsub/deep.txt\ntop.txt\n");
    EXPECT_EQ(tree.at("sub/deep.txt").bytes, "deep");
  }
}

TEST(LzhBranch, TimesAreUtcWhateverTheZone) {
  // In POSIX notation XYZ-3 is three hours ahead of UTC. A DOS time wrongly taken as local would
  // come out as 1622538000, not 1622548800.
  ScopedTimeZone tz("XYZ-3");
  auto dos = entry(0, "dos.txt", "d");  // 2021-06-01 12:00:00 without a zone
  auto bad_date = entry(1, "bad-date.txt", "b");
  // Month 13 still fits the four-bit month field, so the stamp holds an impossible month and not a
  // spill into the year.
  bad_date.time = dos_stamp(2021, 13, 1, 12, 0, 0);
  auto unix_time = entry(2, "unix.txt", "u");  // 1622548800, the same moment
  auto level1_unix = entry(1, "unix-ext.txt", "x");
  std::vector<std::uint8_t> seconds;
  append_le(seconds, 1622548801, 4);
  // The extension is one second later than the DOS field, so the result shows which of the two was
  // used.
  level1_unix.extensions.push_back({0x54, seconds});
  auto windows = entry(2, "windows.txt", "w");
  std::vector<std::uint8_t> times;
  // The three values are creation, modification and access times in 100 ns units since 1601, and
  // 11644473600 is the number of seconds from 1601 to 1970. Only the middle one is set, so reading
  // the wrong slot would fail.
  for (const std::uint64_t t : {0ULL, (1622548802ULL + 11644473600ULL) * 10000000ULL, 0ULL}) append_le(times, t, 8);
  windows.extensions.push_back({0x41, times});
  const auto archive = build_lzh({dos, bad_date, unix_time, level1_unix, windows});
  TempDir tmp;
  // Five seconds of slack allow for rounding and a coarse file clock when the file keeps the time
  // of its writing.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          (std::chrono::system_clock::now() - std::chrono::seconds(5)).time_since_epoch())
                          .count();
  ASSERT_EQ(error_text(run(archive, tmp)), "");
  const auto tree = snapshot_tree(tmp / "out");
  EXPECT_EQ(tree.at("dos.txt").mtime, 1622548800) << "12:00:00 stays 12:00:00 UTC";
  EXPECT_GE(tree.at("bad-date.txt").mtime, before) << "an impossible date gives no time";
  EXPECT_EQ(tree.at("unix.txt").mtime, 1622548800);
  EXPECT_EQ(tree.at("unix-ext.txt").mtime, 1622548801) << "the Unix extension wins over the DOS field";
  EXPECT_EQ(tree.at("windows.txt").mtime, 1622548802);
}

TEST(LzhBranch, UnsupportedMethodFailsOnlyWhenTheEntryWouldBeWritten) {
  auto pm2 = entry(2, "odd.bin", "x");
  pm2.method = "-pm2-";
  pm2.packed = "\x01\x02\x03";
  const auto archive = build_lzh({entry(2, "a.txt", "a"), pm2, entry(2, "b.txt", "b")});
  TempDir tmp;
  EXPECT_EQ(error_text(run(archive, tmp)), "LZH: unsupported compression method in “odd.bin”");
  // The entry before the failure stays on disk, and b.txt after it is never reached.
  EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), "a.txt\n");
  TempDir selected;
  EXPECT_EQ(error_text(run(archive, selected, BranchRunOptions::selecting({"a.txt", "b.txt"}))), "");
  EXPECT_EQ(tree_listing(snapshot_tree(selected / "out")), "a.txt\nb.txt\n");
  // An entry skipped for its unsafe name must not fail for its method either.
  auto unsafe = pm2;
  unsafe.name = "../odd.bin";
  TempDir skipped;
  EXPECT_EQ(error_text(run(build_lzh({unsafe, entry(2, "b.txt", "b")}), skipped)), "");
}

TEST(LzhBranch, Crc16MismatchFailsAlsoInATestRun) {
  auto wrong = entry(1, "wrong.txt", "data");
  // The header checksum is computed over this value too, so the header itself stays valid and only
  // the data check can fail.
  wrong.crc = 0x1234;
  const auto archive = build_lzh({entry(1, "fine.txt", "fine"), wrong});
  for (const bool test_run : {false, true}) {
    TempDir tmp;
    EXPECT_EQ(error_text(run(archive, tmp, test_run ? BranchRunOptions::testing() : BranchRunOptions{})),
              "LZH: CRC-16 file checksum mismatch");
  }
  // Not selected, the entry is not read and its CRC-16 not compared.
  TempDir tmp;
  EXPECT_EQ(error_text(run(archive, tmp, BranchRunOptions::selecting({"fine.txt"}))), "");
}

TEST(LzhBranch, HeaderErrors) {
  auto broken_checksum = lzh_entry(entry(0, "a.txt", "a"));
  // Byte 1 of a level 0 header is its checksum.
  broken_checksum[1] ^= 1;
  auto broken_crc = lzh_entry(entry(2, "a.txt", "a"));
  // At level 2 the fixed fields end at offset 23, the first extension's size is at 24, its type at
  // 26 and the CRC at 27 and 28. Index 28 is therefore the CRC's high byte.
  broken_crc[25 + 3] ^= 1;  // inside the common extension's CRC
  auto level9 = lzh_entry(entry(0, "a.txt", "a"));
  // The checksum is not adjusted here, so the expected text also requires the level to be judged
  // before the checksum.
  level9[20] = 9;
  auto long_name = lzh_entry(entry(0, "a.txt", "a"));
  long_name[21] = 200;
  // The checksum is made right again, or the run would stop there and never reach the name length.
  // For "a.txt" byte 0 is 27, so the sum covers offsets 2 to 28 and leaves out the data byte at
  // 29.
  unsigned sum = 0;
  for (std::size_t i = 2; i < std::size_t{long_name[0]} + 2; ++i) sum += long_name[i];
  long_name[1] = static_cast<std::uint8_t>(sum);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> archive;
    const char* text;
  };
  // Without a first header the archive is an error, even when it holds just the end mark. The cut
  // case keeps 15 of 29 header bytes, so it runs out before its wrong checksum can matter.
  const std::vector<Case> cases{
      {"an empty file", {}, "LZH: while parsing LHA header: header not found"},
      {"only the end mark", {0}, "LZH: while parsing LHA header: header not found"},
      {"checksum", broken_checksum, "LZH: while parsing LHA header: header checksum mismatch"},
      {"common CRC", broken_crc, "LZH: while parsing LHA header: header CRC mismatch"},
      {"level", level9, "LZH: while parsing LHA header: unknown header level 9"},
      {"name length", long_name, "LZH: while parsing LHA header: invalid file name length"},
      {"cut in a header", std::vector<std::uint8_t>(broken_checksum.begin(), broken_checksum.begin() + 15),
       "LZH: failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    EXPECT_EQ(error_text(run(c.archive, tmp)), c.text) << c.what;
  }
}

TEST(LzhBranch, TruncationInsideSkippedAndExtractedEntries) {
  auto big = entry(2, "big.bin", std::string(50000, 'z'));
  auto archive = build_lzh({entry(2, "first.txt", "first"), big});
  // The cut removes the end marker and 19999 data bytes, leaving 30001 of the 50000 that the
  // header promises.
  archive.resize(archive.size() - 20000);
  // Not selected, the cut entry is passed over to the end of the data, and no header follows.
  TempDir skipped;
  EXPECT_EQ(error_text(run(archive, skipped, BranchRunOptions::selecting({"first.txt"}))), "");
  EXPECT_EQ(tree_listing(snapshot_tree(skipped / "out")), "first.txt\n");
  // Selected, its data end early: the driver's truncation case.
  TempDir cut;
  const auto result = run(archive, cut);
  ASSERT_FALSE(result);
  // The kind has to be settled first, because the next line dereferences io_error().
  ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Io) << error_text(result);
  EXPECT_EQ(result.error().io_error()->kind(), IoErrorKind::UnexpectedEof);
  EXPECT_EQ(tree_listing(snapshot_tree(cut / "out")), "first.txt\n");
}

TEST(LzhBranch, LinksAreNotMadeAndFolderNamedEntriesAreFolders) {
  // Unix LHA stores a symbolic link as a -lhd- entry named "link|target", with the link type in
  // the mode extension.
  auto link = folder(1, "");
  link.name = "link|/etc/passwd";
  link.extensions.push_back({0x50, {0xFF, 0xA1}});  // mode 0120777
  // The method stays -lh0-, so only the empty name beside a folder extension marks this entry as a
  // folder.
  auto stored_folder = entry(2, "", "");
  stored_folder.folder = "named/";
  const auto archive = build_lzh({link, stored_folder, entry(2, "after.txt", "after")});
  TempDir tmp;
  ASSERT_EQ(error_text(run(archive, tmp)), "");
  EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), "after.txt\nnamed/\n");
}

TEST(LzhBranch, TestRunCreatesNothing) {
  const auto archive = build_lzh({folder(2, "dir"), entry(2, "a.txt", "a")});
  EXPECT_EQ(expect_test_run_creates_nothing(lzh_branch, archive), archive.size());
}

TEST(LzhBranch, CancelDuringALargeEntryLeavesNoPartialFile) {
  // The data is stored unpacked, so half the archive size is about 8 MiB, well inside large.bin
  // and after small.txt is complete.
  const auto archive = build_lzh({entry(2, "small.txt", "done"), entry(2, "large.bin", std::string(16 << 20, 'L'))});
  expect_cancel_leaves(lzh_branch, archive, archive.size() / 2, "small.txt\n");
}

}  // namespace
}  // namespace brosk::test
