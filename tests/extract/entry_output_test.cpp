/*
 * Checks how archive entries become files and folders on disk: name mapping, times and marks,
 * skipped names, and the clean-up after a cancel or an error. Most tests build an ExtractRequest,
 * make an EntryOutput from it and the fixture's progress, push a source through write_entry_file
 * and then look at the real files in a temporary folder. That call has three outcomes: true for an
 * entry handled, false for one skipped, and an error. ScriptedReader and FakeStored act at a
 * chosen read or copy and count their calls, so a test can tell how far the writer got before it
 * stopped.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <thread>

#include "core/file_time.hpp"
#include "extract/entry_output.hpp"
#include "extract/extract_guard.hpp"
#include "locales/language.hpp"
#include "platform/disk_space.hpp"
#include "platform/zone_identifier.hpp"
#include "progress/cancelled.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// Serves bytes in reads of at most `chunk`; before read number k (0-based), runs the hook, which may
// fail the read.
class ScriptedReader final : public Reader {
 public:
  // The default chunk of 1 MiB leaves the caller's buffer size in charge; a smaller chunk forces
  // short reads.
  explicit ScriptedReader(std::vector<std::uint8_t> data, std::size_t chunk = 1 << 20)
      : data_(std::move(data)), chunk_(chunk) {}
  std::function<IoResult<void>(int)> before_read = [](int) -> IoResult<void> { return {}; };
  int reads = 0;

  // The counter goes up before the hook's result is known, so a read that fails is counted as
  // well. Once the data is used up n is 0, which tells the caller the stream has ended.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    BROSK_TRY(before_read(reads++));
    const std::size_t n = std::min({buf.size(), chunk_, data_.size() - pos_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return n;
  }

 private:
  std::vector<std::uint8_t> data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

// The mark's text, "[ZoneTransfer]" and "ZoneId=3" on lines of their own. Tests compare it byte
// for byte with what they read back from the written file.
const std::vector<std::uint8_t> zone = {'[', 'Z', 'o', 'n', 'e', 'T', 'r', 'a', 'n', 's', 'f', 'e', 'r', ']',
                                        '\n', 'Z', 'o', 'n', 'e', 'I', 'd', '=', '3', '\n'};

// With a null buffer of size 0 the call only reports the attribute's length, so an empty attribute
// still counts as present. A failure gives -1, so a missing file also yields false. The "l" form
// looks at a link itself and not at its target.
bool has_zone_attribute(const fs::path& p) {
  return ::lgetxattr(p.c_str(), "user.Zone.Identifier", nullptr, 0) >= 0;
}

// Lists folders as well as files, relative to root. Directory iteration has no defined order, so
// the sort is what lets tests compare against a fixed list.
std::vector<fs::path> everything_under(const fs::path& root) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root));
  std::sort(out.begin(), out.end());
  return out;
}

class EntryOutputTest : public ::testing::Test {
 protected:
  // Some tests compare message texts, which depend on the current language.
  void SetUp() override { set_current_language(UiLanguage::En); }
  // Runs even after a failed ASSERT has left the test body, so an override that captures a test's
  // local variables is not carried into the next test.
  void TearDown() override { set_free_space_override({}); }

  // Sets no guard and no selection; tests that need either add it to the returned request before
  // building the output.
  ExtractRequest request_for(const fs::path& dest) {
    ExtractRequest r;
    r.destination = dest;
    r.zone = zone;
    return r;
  }

  // The fixture is built anew for each test, so neither files nor a cancel request pass from one
  // test to the next.
  test::TempDir dir;
  JobProgress progress;
};

TEST_F(EntryOutputTest, WritesFilesWithTimeAndMarkAndFoldersWithoutThem) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  // Three whole blocks and 17 bytes more, so the last block is a partial one. Reads of at most
  // 100000 bytes then check that a short read is not taken for the end of the data.
  const auto data = test::random_bytes(3 * entry_copy_block + 17);
  ScriptedReader source(data, 100000);
  // The half second checks that the fraction survives the conversion to a file time and back to
  // nanoseconds.
  const std::uint64_t modified = file_time_from_unix(1600000000, 500000000);
  // The name mixes both separators; each must start a new path component, or "sub\deeper" would
  // become one folder name.
  ASSERT_EQ(write_entry_file(output, "sub\\deeper/file.bin", modified, source), true);
  ASSERT_TRUE(create_entry_dir(output, "empty/folder/"));

  EXPECT_EQ(test::read_file(dir / "sub/deeper/file.bin"), data);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "sub/deeper/file.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500000000);
  EXPECT_EQ(read_zone_identifier(dir / "sub/deeper/file.bin"), zone);
  // The name is reported with forward slashes only, and creating the folder afterwards has not
  // replaced it.
  EXPECT_EQ(progress.current_name(), "sub/deeper/file.bin");
  // "sub" and "sub/deeper" came into being as parents of the file, the other two through the
  // folder entry. Neither way may put the mark on a folder.
  for (const char* folder : {"sub", "sub/deeper", "empty", "empty/folder"}) {
    EXPECT_TRUE(fs::is_directory(dir / folder)) << folder;
    EXPECT_FALSE(has_zone_attribute(dir / folder)) << folder;
  }
}

TEST_F(EntryOutputTest, NoTimeKeepsTheTimeOfExtractionAndNoZoneWritesNoMark) {
  ExtractRequest request;
  request.destination = dir.path();
  EntryOutput output(request, progress);
  ScriptedReader source({1, 2, 3});
  ASSERT_EQ(write_entry_file(output, "f", std::nullopt, source), true);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
  // This lower bound lies in November 2023, so a current clock passes while a time left at zero
  // fails.
  EXPECT_GT(st.st_mtim.tv_sec, 1700000000);
  EXPECT_FALSE(has_zone_attribute(dir / "f"));
}

TEST_F(EntryOutputTest, UnsafeAndUnselectedNamesAreSkippedWithoutReading) {
  // The destination sits one level below the temporary folder, so a file written through "../"
  // would still show up in the final listing.
  ExtractRequest request = request_for(dir / "dest");
  request.selection = std::vector<std::string>{"keep"};
  fs::create_directory(dir / "dest");
  EntryOutput output(request, progress);
  // The first two names climb out of the destination, the second one from under a selected folder.
  // "other/file" is not selected, and "keeper" only shares its first letters with "keep", so
  // matching has to go by whole components. The last two have no real component left.
  for (const char* name : {"../evil", "keep/../../evil", "other/file", "keeper", "/", "./."}) {
    ScriptedReader source({1, 2, 3});
    // A skipped entry is false and not an error, so one bad name does not end the extraction.
    EXPECT_EQ(write_entry_file(output, name, std::nullopt, source), false) << name;
    EXPECT_EQ(source.reads, 0) << name;
    // For folders success does not tell created from skipped; the listing at the end shows that
    // none of these was made.
    EXPECT_TRUE(create_entry_dir(output, name)) << name;
  }
  ScriptedReader source({1, 2, 3});
  // The backslash counts as a separator for the selection too, so this file lies inside "keep".
  EXPECT_EQ(write_entry_file(output, "keep\\in.txt", std::nullopt, source), true);
  EXPECT_EQ(everything_under(dir.path()), (std::vector<fs::path>{"dest", "dest/keep", "dest/keep/in.txt"}));
}

TEST_F(EntryOutputTest, TestRunWritesNothingAtAllAndStillStopsAZipBomb) {
  // Work from inside an empty folder, so that anything written at a relative path would show.
  const fs::path old_cwd = fs::current_path();
  fs::current_path(dir.path());
  // Without a destination the guard still counts bytes. A packed size of 1 makes the ratio huge,
  // so only the floor holds back the zip bomb stop.
  ExtractGuard guard(std::nullopt, 1);
  ExtractRequest request;
  request.zone = zone;
  request.guard = &guard;
  {
    EntryOutput output(request, progress);
    // A run that writes nothing has no folder cache. create_entry_output takes a null cache to
    // mean the same, as the ZIP driver test below shows.
    EXPECT_EQ(output.dir_cache(), nullptr);
    ScriptedReader small(test::random_bytes(700000));
    EXPECT_EQ(write_entry_file(output, "a/b.txt", std::nullopt, small), true);
    // Three reads bring data and the fourth returns 0, so the data is read through even though
    // nothing is stored.
    EXPECT_EQ(small.reads, 4);  // read to its end
    EXPECT_TRUE(create_entry_dir(output, "folder"));
    EXPECT_EQ(guard.written(), 700000u);

    // Brings the total to one byte under the floor: 700000 + (floor - 700000 - 1) = floor - 1. The
    // 100 bytes of the next entry then cross it.
    ASSERT_TRUE(guard.add_written(zip_bomb_floor - 700000 - 1));
    ScriptedReader bomb(std::vector<std::uint8_t>(100));
    auto stopped = write_entry_file(output, "bomb", std::nullopt, bomb);
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().message(), guard.take_stop_message());
  }
  fs::current_path(old_cwd);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(EntryOutputTest, SameNameTwiceReplacesTheFileWithoutWritingThroughAHardLink) {
  test::TempDir outside;
  test::write_file(outside / "precious", "precious content");
  // Both names now refer to the same inode. Opening a.txt and truncating it would destroy the file
  // outside, so the old name has to be removed before a new file is created.
  ASSERT_EQ(::link((outside / "precious").c_str(), (dir / "a.txt").c_str()), 0);
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader first(std::vector<std::uint8_t>(5000, 'x'));
  ASSERT_EQ(write_entry_file(output, "a.txt", std::nullopt, first), true);
  // Much shorter than the 5000 bytes before it, so a file overwritten in place without truncation
  // would show a leftover tail.
  ScriptedReader second({'n', 'e', 'w'});
  ASSERT_EQ(write_entry_file(output, "a.txt", std::nullopt, second), true);
  EXPECT_EQ(test::read_file(dir / "a.txt"), (std::vector<std::uint8_t>{'n', 'e', 'w'}));
  // "precious content" is 16 bytes long; 5000 or 3 here would mean that a write went through the
  // link.
  EXPECT_EQ(test::read_file(outside / "precious").size(), 16u);
}

TEST_F(EntryOutputTest, ClashesOnDiskGetFreeNames) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader docs({'d'});
  // A file now holds the name that the next two entries need as a folder.
  ASSERT_EQ(write_entry_file(output, "docs", std::nullopt, docs), true);
  ScriptedReader readme({'r'});
  ASSERT_EQ(write_entry_file(output, "docs/readme.txt", std::nullopt, readme), true);
  ScriptedReader later({'l'});
  // Has to land in the same "docs (2)" as readme.txt and not in a "docs (3)": the replacement
  // chosen for a folder holds for later entries, whichever separator they use.
  ASSERT_EQ(write_entry_file(output, "docs\\later.txt", std::nullopt, later), true);
  ASSERT_TRUE(create_entry_dir(output, "a"));
  ScriptedReader a({'a'});
  // The reverse clash: a folder holds the name, so the file moves aside. Only a file under the
  // same name is replaced, as the test above shows.
  ASSERT_EQ(write_entry_file(output, "a", std::nullopt, a), true);
  EXPECT_EQ(everything_under(dir.path()),
            (std::vector<fs::path>{"a", "a (2)", "docs", "docs (2)", "docs (2)/later.txt", "docs (2)/readme.txt"}));
  EXPECT_TRUE(fs::is_directory(dir / "a"));
  EXPECT_TRUE(fs::is_regular_file(dir / "a (2)"));
}

TEST_F(EntryOutputTest, CancelLeavesNoPartialFile) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader source(test::random_bytes(4 << 20), entry_copy_block);
  source.before_read = [&](int k) -> IoResult<void> {
    // The hook raises the flag but lets read 6, the seventh, succeed. The writer itself has to
    // notice the cancel.
    if (k == 6) progress.request_cancel();  // past the first 1 MiB flush of the file buffer
    return {};
  };
  auto result = write_entry_file(output, "big.bin", std::nullopt, source);
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_cancelled(result.error()));
  EXPECT_EQ(source.reads, 7);  // stopped right after the block read when the flag went up
  EXPECT_FALSE(fs::exists(dir / "big.bin"));

  // Cancelled before the entry starts: nothing is read and nothing stays.
  ScriptedReader untouched({1});
  // The cancel request stays set in progress, so another entry on the same output must fail before
  // its first read.
  auto again = write_entry_file(output, "next.bin", std::nullopt, untouched);
  ASSERT_FALSE(again);
  EXPECT_TRUE(is_cancelled(again.error()));
  EXPECT_EQ(untouched.reads, 0);
  EXPECT_FALSE(fs::exists(dir / "next.bin"));
}

TEST_F(EntryOutputTest, GuardStopLeavesNoPartialFileAndCarriesTheStopMessage) {
  int queries = 0;
  // 10 MiB is too little for the guard to go on, and the answer never changes. The override is
  // asked only when the output reaches a mark, so the counter shows how many marks were reached.
  set_free_space_override([&](const fs::path&) -> std::optional<std::uint64_t> {
    ++queries;
    return 10 << 20;
  });
  ExtractGuard guard(dir.path(), 1 << 30);
  ExtractRequest request = request_for(dir.path());
  request.guard = &guard;
  EntryOutput output(request, progress);
  // 40 MiB goes past the guard's first free-space mark at 32 MiB but stays far below the zip bomb
  // floor, so only the disk check can stop it.
  ScriptedReader source(std::vector<std::uint8_t>(40 << 20), entry_copy_block);
  auto result = write_entry_file(output, "full.bin", std::nullopt, source);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "Extraction stopped: the disk is running out of space.");
  EXPECT_EQ(guard.take_stop_message(), result.error().message());
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(guard.written(), 32u << 20);  // the refused block was counted, never written
  EXPECT_FALSE(fs::exists(dir / "full.bin"));

  // What the driver reports: the stop message in place of the I/O error it caused.
  const ArchiveError reported = guard.with_stop_message(map_io_error(result.error()));
  EXPECT_EQ(reported.kind(), ArchiveError::Kind::Message);
  EXPECT_EQ(display_archive_error(reported), "Extraction stopped: the disk is running out of space.");
}

// Stored data in blocks of `block` bytes while at least `block` are left (the rest through read()); the
// system's copy stands refused from block number `refuse_at` on, and a cancel is asked for during
// block number `cancel_at`.
class FakeStored final : public StoredSource {
 public:
  FakeStored(std::vector<std::uint8_t> data, JobProgress& progress, std::size_t block)
      : data_(std::move(data)), progress_(progress), block_(block) {}
  int refuse_at = -1;
  int cancel_at = -1;
  int copies = 0;
  int reads = 0;

  // Continues at the position where the copies ended, so after a refusal the refused block comes
  // through here first.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    ++reads;
    BROSK_TRY(progress_.check_cancel());
    const std::size_t n = std::min(buf.size(), data_.size() - pos_);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return n;
  }
  // No value sends the caller to read(). A refusal is final: from then on no block is offered,
  // even while enough data is left.
  std::optional<std::size_t> stored_block(std::size_t max) override {
    if (refused_ || data_.size() - pos_ < block_) return std::nullopt;
    return std::min(max, block_);
  }
  // Three outcomes: an error, false when nothing was copied and the position has not moved, and
  // true when size bytes were written. The size must not exceed what is left, which holds for a
  // value from stored_block().
  IoResult<bool> copy_block(File& out, std::size_t size) override {
    BROSK_TRY(progress_.check_cancel());
    // Compared before the counter goes up, so a refused block is not counted: with refuse_at 2,
    // blocks 0 and 1 are copied and copies stays at 2. The default -1 never matches.
    if (copies == refuse_at) {
      refused_ = true;
      return false;
    }
    // The block is still written after the flag goes up; the cancel takes effect at the next
    // check.
    if (copies++ == cancel_at) progress_.request_cancel();
    BROSK_TRY(write_all(out, std::span(data_).subspan(pos_, size)));
    pos_ += size;
    return true;
  }

 private:
  std::vector<std::uint8_t> data_;
  JobProgress& progress_;
  std::size_t block_;
  std::size_t pos_ = 0;
  bool refused_ = false;
};

TEST_F(EntryOutputTest, StoredDataCopiedByTheSystemCountedOnceEvenWhenACopyIsRefused) {
  // Three whole blocks and a tail of 1000 bytes, which is too short for stored_block() and has to
  // be read.
  const auto data = test::random_bytes(3 * entry_file_buffer + 1000);
  struct Case {
    int refuse_at;
    int copies;  // blocks the system copied
  };
  // Without a refusal all three blocks are copied. A refusal at 0 leaves everything to read(), and
  // one at 2 leaves the third block and the tail.
  for (const Case c : {Case{-1, 3}, Case{0, 0}, Case{2, 2}}) {
    // A new guard for each case, because its total only grows and is compared with the size of one
    // file.
    ExtractGuard guard(dir.path(), 1 << 30);
    ExtractRequest request = request_for(dir.path());
    request.guard = &guard;
    EntryOutput output(request, progress);
    FakeStored source(data, progress, entry_file_buffer);
    source.refuse_at = c.refuse_at;
    ASSERT_EQ(write_entry_file(output, "stored.bin", std::nullopt, source), true) << c.refuse_at;
    EXPECT_EQ(test::read_file(dir / "stored.bin"), data) << c.refuse_at;
    EXPECT_EQ(source.copies, c.copies) << c.refuse_at;
    EXPECT_GT(source.reads, 0) << c.refuse_at;  // the tail, shorter than a block, was read
    // The refused block is tried twice, as a copy and then as a read, but must enter the total
    // once.
    EXPECT_EQ(guard.written(), data.size()) << c.refuse_at;
  }
}

TEST_F(EntryOutputTest, CancelDuringAStoredCopyLeavesNoPartialFile) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  FakeStored source(test::random_bytes(4 * entry_file_buffer), progress, entry_file_buffer);
  source.cancel_at = 1;
  auto result = write_entry_file(output, "stored.bin", std::nullopt, source);
  ASSERT_FALSE(result);
  EXPECT_TRUE(is_cancelled(result.error()));
  EXPECT_EQ(source.copies, 2);  // stopped right after the block during which the flag went up
  // A cancel must end the entry and not be taken for a refusal, which would fall back to reading.
  EXPECT_EQ(source.reads, 0);
  EXPECT_FALSE(fs::exists(dir / "stored.bin"));
}

TEST_F(EntryOutputTest, ReadErrorLeavesNoPartialFile) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader source(test::random_bytes(3 << 20), entry_copy_block);
  source.before_read = [](int k) -> IoResult<void> {
    // Five blocks have been delivered by then, so there is partial output to remove.
    if (k == 5) return io_fail(IoErrorKind::InvalidData, "corrupt stream");
    return {};
  };
  auto result = write_entry_file(output, "broken.bin", std::nullopt, source);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "corrupt stream");
  EXPECT_FALSE(fs::exists(dir / "broken.bin"));
  // An empty folder also rules out a partial file left under some other name.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(EntryOutputTest, WriteErrorLeavesNoPartialFile) {
  // A file-size limit makes the kernel refuse writes past it, the way a full disk does.
  struct sigaction ignore {}, old_action {};
  // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
  // an error that the writer can handle.
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old_action), 0);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  rlimit small = old_limit;
  // Only the soft limit drops, to 1.5 MiB of the 4 MiB to be written. The hard limit stays, so the
  // old value can be set again without privileges.
  small.rlim_cur = 1536 * 1024;

  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader source(test::random_bytes(4 << 20), entry_copy_block);
  // The limit covers the whole process, so it is set just before the call and lifted right after
  // it, ahead of any ASSERT that could leave the test early.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = write_entry_file(output, "toolarge.bin", std::nullopt, source);
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::sigaction(SIGXFSZ, &old_action, nullptr);

  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().os_code().has_value());
  EXPECT_LT(source.reads, 16);  // stopped at the failing write, not at the end of the data
  EXPECT_FALSE(fs::exists(dir / "toolarge.bin"));
}

TEST_F(EntryOutputTest, OverlongNameFailsCleanly) {
  ExtractRequest request = request_for(dir.path());
  EntryOutput output(request, progress);
  ScriptedReader source({1, 2, 3});
  // 300 bytes are more than the 255 that common Linux file systems allow in one name, so the
  // system itself refuses to create the file.
  auto result = write_entry_file(output, std::string(300, 'n'), std::nullopt, source);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().os_code().has_value());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(EntryOutputTest, CreateEntryOutputForTheZipDrivers) {
  DirCache cache(dir.path());
  // A null cache gives success with an empty optional: no error, but no file to write to either.
  auto none = create_entry_output(nullptr, zone, "a.txt");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(fs::is_empty(dir.path()));

  auto made = create_entry_output(&cache, zone, "d/a.txt");
  // The first condition asks whether the call succeeded, the second whether it produced a file.
  ASSERT_TRUE(made && made->has_value());
  EXPECT_EQ((*made)->path, dir / "d/a.txt");
  ASSERT_TRUE(write_all((*made)->file, std::vector<std::uint8_t>{'h', 'i'}));
  // The mark is readable while the file is still open, so it comes with the creation and does not
  // wait for a closing step.
  EXPECT_EQ(read_zone_identifier(dir / "d/a.txt"), zone);
  EXPECT_FALSE(has_zone_attribute(dir / "d"));

  // Folders are created below the cache's root, but a missing root is an error and is not created.
  DirCache broken(dir / "missing");
  auto failed = create_entry_output(&broken, std::nullopt, "x/y");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ArchiveError::Kind::Io);
}

TEST(CreateOutputFile, NeverFollowsALinkAtTheName) {
  test::TempDir dir;
  // The link dangles. An open that followed it would create "target", which the last check would
  // see.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  auto file = create_output_file(dir / "link");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind(), IoErrorKind::AlreadyExists);
  EXPECT_FALSE(fs::exists(dir / "target"));
}

// The ZIP drivers create outputs from several threads; entries of one name may all find the name free
// at once. Whichever creates later must replace the earlier file, not fail the extraction.
TEST(CreateOutputFile, ConcurrentCreatorsOfOneNameAllSucceed) {
  test::TempDir dir;
  constexpr int threads_count = 8;
  constexpr int rounds = 200;
  // Releases all eight threads together in every round, which makes it likely that several find
  // the name free at once.
  std::barrier start(threads_count);
  std::atomic<int> failures{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < threads_count; ++t)
      threads.emplace_back([&] {
        for (int round = 0; round < rounds; ++round) {
          start.arrive_and_wait();
          // A failure is counted and the loop goes on. A thread that left early would never reach
          // the barrier again, and the others would wait for it forever.
          if (!create_output_file(dir / "same.txt")) ++failures;
        }
      });
  }
  // Read only after the inner scope has ended, where the jthread destructors join all threads.
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "same.txt"));
}

}  // namespace
}  // namespace brosk
