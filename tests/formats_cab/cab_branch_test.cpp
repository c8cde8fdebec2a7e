// The CAB branch on hand-made cabinets: several folders, names and their code pages, times, what is
// never decompressed, Quantum folders, damaged tables, truncation, test runs and cancellation.
#include <gtest/gtest.h>

#include <chrono>

#include "formats/cab/extract_cab.hpp"
#include "formats_cab/cab_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// extract_cab takes the guard before the progress and the Branch signature has them the other way
// round, so the lambda swaps the two.
const Branch cab_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_cab(input, request, guard, progress); };

// Leaves the date, time and attributes at the fixture's defaults; a test that needs others sets
// them on the returned value.
CabFixtureFile file(std::string name, std::string data) {
  CabFixtureFile f;
  f.name = std::move(name);
  f.data = std::move(data);
  return f;
}

CabFixtureFolder folder(std::uint16_t type, std::vector<CabFixtureFile> files, bool damaged = false) {
  CabFixtureFolder f;
  f.type = type;
  f.files = std::move(files);
  f.damage_data = damaged;
  return f;
}

// The output goes to "out" inside the given directory, so a test that runs more than once takes a
// fresh TempDir for each run to keep the trees apart.
BranchResult run(const std::vector<std::uint8_t>& cab, const TempDir& tmp, BranchRunOptions options = {}) {
  return run_branch_on(cab_branch, cab, tmp / "out", options);
}

TEST(CabBranch, FoldersOfEveryKindInOrder) {
  // The size makes the MSZIP folder span several 32 KiB blocks: with small.txt it holds 100008
  // bytes, three full blocks and a fourth of 1704. The "end" of big.txt and all of small.txt lie
  // in that fourth block, so a wrong position after a block boundary shows in the bytes compared
  // below. The last folder has no data at all, and its empty file must still be created.
  const std::string big = std::string(100000, 'q') + "end";
  const auto cab = build_cab({folder(0, {file("stored\\one.txt", "one"), file("stored\\two.txt", "two")}),
                              folder(1, {file("mszip\\big.txt", big), file("mszip\\small.txt", "small")}),
                              folder(0, {file("last.txt", "")})});
  TempDir tmp;
  ASSERT_EQ(error_text(run(cab, tmp)), "");
  const auto tree = snapshot_tree(tmp / "out");
  EXPECT_EQ(tree_listing(tree), "last.txt\nmszip/\nmszip/big.txt\nmszip/small.txt\nstored/\nstored/one.txt\nstored/two.txt\n");
  EXPECT_EQ(tree.at("mszip/big.txt").bytes, big);
  EXPECT_EQ(tree.at("mszip/small.txt").bytes, "small");
  EXPECT_EQ(tree.at("stored/two.txt").bytes, "two");
}

TEST(CabBranch, NamesByTheirAttribute) {
  auto utf = file("\xC3\xA9t\xC3\xA9.txt", "utf");  // "été" in UTF-8
  // This bit marks the stored name as UTF-8. The other file lacks it, so its 0x82 bytes are read
  // as code page 437; both names then decode to the same text and a single file is left.
  utf.attributes |= 0x80;
  const auto cab = build_cab({folder(0, {utf, file("\x82t\x82.txt", "cp437")})});  // "été" in code page 437
  TempDir tmp;
  ASSERT_EQ(error_text(run(cab, tmp)), "");
  const auto tree = snapshot_tree(tmp / "out");
  EXPECT_EQ(tree_listing(tree), "\xC3\xA9t\xC3\xA9.txt\n");
  EXPECT_EQ(tree.at("\xC3\xA9t\xC3\xA9.txt").bytes, "cp437") << "the later file of one name replaces the earlier";
}

TEST(CabBranch, TimesAreLocalAndImpossibleDatesGiveNone) {
  auto noon = file("noon.txt", "n");  // 2021-06-01 12:00:00, the fixture's default
  auto month0 = file("month0.txt", "m");
  month0.date = dos_date(2021, 0, 1);
  auto hour25 = file("hour25.txt", "h");
  // The hour field has five bits and can hold values up to 31, so 25 is stored as it is and the
  // reader has to reject it.
  hour25.time = dos_time(25, 0, 0);
  auto second62 = file("second62.txt", "s");
  // Seconds are stored halved: 62 becomes 31, the largest value of the five-bit field, and reads
  // back as 62.
  second62.time = dos_time(12, 0, 62);
  const auto cab = build_cab({folder(1, {noon, month0, hour25, second62})});
  // POSIX zone strings count westward, so "XYZ-3" means three hours east of UTC. It has to be in
  // force before the run, because DOS times carry no zone and are converted while extracting.
  ScopedTimeZone tz("XYZ-3");
  TempDir tmp;
  // A file whose date is refused keeps the time at which it was written. The five seconds of slack
  // allow for file times cut to whole seconds; the value named now below is this earlier moment,
  // the lower bound for those files.
  const auto before = std::chrono::system_clock::now() - std::chrono::seconds(5);
  ASSERT_EQ(error_text(run(cab, tmp)), "");
  const auto tree = snapshot_tree(tmp / "out");
  EXPECT_EQ(tree.at("noon.txt").mtime, 1622538000) << "12:00 at UTC+3 is 09:00 UTC";
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
  for (const char* name : {"month0.txt", "hour25.txt", "second62.txt"}) EXPECT_GE(tree.at(name).mtime, now) << name;
}

TEST(CabBranch, UnwantedFilesAreNeverDecompressed) {
  // A damaged MSZIP folder holds only unsafe and unselected files; a good one the selected file.
  const auto cab = build_cab({folder(1, {file("..\\..\\escape.txt", "x"), file("other.txt", "y")}, true),
                              folder(1, {file("keep\\wanted.txt", "wanted")}),
                              folder(1, {file("keep\\after-damage.txt", "z")}, true)});
  for (const bool test_run : {false, true}) {
    TempDir tmp;
    // The selection uses the forward-slash form of the path, not the backslashes stored in the
    // cabinet.
    auto options = BranchRunOptions::selecting({"keep/wanted.txt"});
    options.test_run = test_run;
    EXPECT_EQ(error_text(run(cab, tmp, options)), "");
    if (!test_run) {
      EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), "keep/\nkeep/wanted.txt\n");
    }
  }
  // Selected, the damaged data fail the run; the unsafe name is still passed over.
  TempDir tmp;
  // With no selection other.txt is wanted too, so its folder has to be decompressed and the error
  // surfaces. It must not leave an empty or partial other.txt behind.
  const auto all = run(cab, tmp);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().kind(), ArchiveError::Kind::Io) << error_text(all);
  EXPECT_FALSE(fs::exists(tmp / "out" / "other.txt"));
}

TEST(CabBranch, QuantumFoldersAreRefusedOnlyWhenWanted) {
  const auto cab = build_cab({folder(1, {file("first.txt", "first")}), folder(2, {file("qtm.txt", "q")}),
                              folder(0, {file("after.txt", "after")})});
  TempDir tmp;
  // Folders are handled in order and the refusal comes only on reaching the Quantum one: first.txt
  // is already written and stays, after.txt is never reached.
  EXPECT_EQ(error_text(run(cab, tmp)), "CAB: Quantum decompression is not yet supported.");
  EXPECT_EQ(tree_listing(snapshot_tree(tmp / "out")), "first.txt\n");
  TempDir other;
  // Without qtm.txt in the selection, the Quantum folder between the two wanted files does not
  // stop the run.
  EXPECT_EQ(error_text(run(cab, other, BranchRunOptions::selecting({"after.txt", "first.txt"}))), "");
  EXPECT_EQ(tree_listing(snapshot_tree(other / "out")), "after.txt\nfirst.txt\n");
}

TEST(CabBranch, DamagedTablesAndTruncation) {
  CabLayout layout;
  const auto good = build_cab({folder(1, {file("a.txt", std::string(5000, 'a')), file("b.txt", "b")})}, &layout);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* text;
  };
  // The fixed offsets follow build_cab's header: bytes 24 and 25 are the minor and major version,
  // 8 to 11 the total size, and the folder table starts at 36 with the compression type 6 bytes
  // into its entry. A file entry has its folder index at byte 8 and its name at byte 16. The
  // offsets taken from layout follow the folder table's length.
  const std::vector<Case> cases{
      {"signature", [](auto& b) { b[0] = 'X'; }, "CAB: Not a cabinet file (invalid file signature)"},
      {"version", [](auto& b) { b[25] = 2; }, "CAB: Version 2.3 cabinet files are not supported"},
      {"total size", [](auto& b) { std::fill_n(b.begin() + 8, 4, 0xFF); },
       "CAB: Cabinet total size field is too large (4294967295 bytes; max is 2147483647 bytes)"},
      {"compression type", [](auto& b) { b[36 + 6] = 0x0F; }, "CAB: Invalid compression type: 0x000f"},
      {"folder index", [&](auto& b) { b[layout.file_table + 8] = 7; }, "CAB: File entry folder index out of bounds"},
      {"name without its end",
       [&](auto& b) {
         // Keeps the first entry's 16 fixed bytes, then adds a name of 300 bytes with no
         // terminating zero, more than the 255 allowed.
         b.resize(layout.file_table + 16);
         b.insert(b.end(), 300, 'n');
       },
       "CAB: String longer than maximum of 255 bytes"},
      {"cut in the header", [](auto& b) { b.resize(20); }, "CAB: failed to fill whole buffer"},
      {"cut in the file table", [&](auto& b) { b.resize(layout.file_table + 20); }, "CAB: failed to fill whole buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = good;
    c.damage(bytes);
    TempDir tmp;
    EXPECT_EQ(error_text(run(bytes, tmp)), c.text);
  }
  // Cut inside the data: the early end while a file is copied, for the driver's truncation text.
  auto cut = good;
  // Header and tables stay whole, so the failure comes only while data are read: what is left of
  // the first block is its 8-byte header and at most 22 bytes of payload.
  cut.resize(layout.first_data + 30);
  TempDir tmp;
  const auto result = run(cut, tmp);
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Io) << error_text(result);
  EXPECT_EQ(result.error().io_error()->kind(), IoErrorKind::UnexpectedEof) << error_text(result);
  EXPECT_FALSE(fs::exists(tmp / "out" / "a.txt"));
}

TEST(CabBranch, TestRunCreatesNothing) {
  const auto cab = build_cab({folder(1, {file("d\\a.txt", "a")}), folder(0, {file("b.txt", "b")})});
  EXPECT_GT(expect_test_run_creates_nothing(cab_branch, cab), 0u);
}

TEST(CabBranch, CancelDuringALargeFileLeavesNoPartialFile) {
  // Both folders are stored, so half the cabinet's size falls well inside the 16 MiB of large.bin,
  // after small.txt is complete.
  const auto cab = build_cab({folder(0, {file("small.txt", "done")}), folder(0, {file("large.bin", std::string(16 << 20, 'L'))})});
  expect_cancel_leaves(cab_branch, cab, cab.size() / 2, "small.txt\n");
}

}  // namespace
}  // namespace brosk::test
