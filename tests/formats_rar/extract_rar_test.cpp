// The RAR branch around a fake reader: which writer each entry gets, progress and the guard through
// the watcher, cancellation, the free-space pre-check, the error mapping, and the watcher's end.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "extract/extract_guard.hpp"
#include "formats/rar/extract_rar.hpp"
#include "platform/disk_space.hpp"
#include "progress/job_progress.hpp"
#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

using namespace std::chrono_literals;
using rar::RarEntry;
using rar::RarError;
using rar::RarErrorCategory;
using rar::RarResult;

// Runs extract_rar without real RAR data: fake or failing builds an opener, run_branch hands it
// over with a dummy stream, and a FakeArchive then pushes its entries through the sink it is
// given. The tests look at the folder, the JobProgress, the ExtractGuard and the kind and text of
// the error. The fake polls options.cancel, which is how a cancel request or a guard stop ends an
// endless run. Tests that override the free space put it back before their first assertion. The
// last test uses a real reader instead, with a writer whose flush fails.
struct FakeEntry {
  std::string name;
  bool directory = false;
  std::string data;
};

// A reader that hands each entry's data to the sink's writer as the real readers do. `endless` keeps
// writing into the first file until the token is set.
class FakeArchive final : public rar::RarArchive {
 public:
  // The parameter is moved into fake_ first, so the listing is built from fake_ and not from the
  // emptied vector. Both vectors keep the same order, which lets extract_all pair entries_[i] with
  // fake_[i].
  FakeArchive(std::vector<FakeEntry> entries, bool endless) : fake_(std::move(entries)), endless_(endless) {
    for (const auto& e : fake_) entries_.push_back({e.name, e.directory, e.data.size()});
  }
  rar::RarFamily family() const override { return rar::RarFamily::Rar50; }
  const std::vector<RarEntry>& entries() const override { return entries_; }
  // Makes one sink call per entry, in order, then writes and flushes once. The writer is
  // dereferenced for folders too, so the sink has to return a non-null one for every entry it does
  // not refuse with an error. The first failure ends the run, and later entries are never offered
  // to the sink.
  RarResult<void> extract_all(const rar::RarOptions& options, const rar::RarEntrySink& sink) override {
    for (std::size_t i = 0; i < fake_.size(); ++i) {
      if (options.cancel.is_set()) return std::unexpected(RarError::cancelled());
      auto writer = sink(entries_[i]);
      if (!writer) return std::unexpected(writer.error());
      const auto& data = fake_[i].data;
      // The body runs at least once, so a folder or an empty file still makes one write_all call
      // with an empty span. With endless_ set, only the token or a failed write leaves the loop,
      // and the flush below is not reached.
      do {
        if (options.cancel.is_set()) return std::unexpected(RarError::cancelled());
        if (auto w = write_all(**writer, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size())); !w)
          return std::unexpected(RarError::from_io(w.error()));
      } while (endless_);
      if (auto f = (*writer)->flush(); !f) return std::unexpected(RarError::from_io(f.error()));
    }
    return {};
  }

 private:
  std::vector<FakeEntry> fake_;
  std::vector<RarEntry> entries_;
  bool endless_;
};

// The entries are captured by value and copied into a new FakeArchive at each call, so the opener
// does not depend on the caller's list. Source, offset and options are ignored here; the options
// reach the fake again through extract_all.
RarOpener fake(std::vector<FakeEntry> entries, bool endless = false) {
  return [entries, endless](std::shared_ptr<rar::SharedSource>, std::uint64_t, const rar::RarOptions&)
             -> RarResult<std::unique_ptr<rar::RarArchive>> {
    return std::make_unique<FakeArchive>(entries, endless);
  };
}

// Fails at opening, before there is an archive or a sink call. The return type is spelled out
// because the lambda would otherwise deduce std::unexpected instead of the RarResult an opener
// returns.
RarOpener failing(RarError error) {
  return [error](std::shared_ptr<rar::SharedSource>, std::uint64_t, const rar::RarOptions&)
             -> RarResult<std::unique_ptr<rar::RarArchive>> { return std::unexpected(error); };
}

// The 100 zero bytes only give the branch a stream to hold, since the openers above never read it.
// The password span points into the by-value parameter, which lives until the call is over. An
// empty string still gives an engaged optional with an empty span, which differs from no password
// at all.
RarBranchResult run_branch(const ExtractRequest& request, const RarOpener& open, JobProgress& progress,
                           ExtractGuard& guard, std::optional<std::string> password = {}) {
  const std::vector<std::uint8_t> archive(100, 0);
  MemoryReader stream(archive);
  std::optional<std::span<const std::uint8_t>> pw;
  if (password) pw = std::span(reinterpret_cast<const std::uint8_t*>(password->data()), password->size());
  return extract_rar(stream, request, pw, progress, guard, open);
}

TEST(ExtractRar, NamesAreRoutedToFilesFoldersOrNothing) {
  TempDir dir;
  ExtractRequest request;
  request.destination = dir.path();
  JobProgress progress;
  ExtractGuard guard(request.destination, 100);
  const auto result = run_branch(request,
                                 fake({{"docs", true, ""},
                                       {"docs\\a.txt", false, "alpha"},
                                       {"../evil.txt", false, "escape"},
                                       {"x/../../evil2.txt", false, "escape"},
                                       {std::string("bad\xff.txt"), false, "bad"},
                                       {"empty", true, ""}}),
                                 progress, guard);
  ASSERT_TRUE(result) << display_archive_error(result.error());
  EXPECT_EQ(read_file(dir / "docs/a.txt"), std::vector<std::uint8_t>({'a', 'l', 'p', 'h', 'a'}));
  EXPECT_TRUE(std::filesystem::exists(dir / "bad\xEF\xBF\xBD.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "empty"));
  // The climbing name is looked for in both places: outside, where it points, and inside, where it
  // would land if only the leading dots were dropped.
  EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "evil.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "evil.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "evil2.txt"));
  // The total counts all listed data, including the two escaping entries that leave no file: 5 + 6
  // + 6 + 3 = 20.
  EXPECT_EQ(progress.bytes_expected(), 5u + 6 + 6 + 3);
}

TEST(ExtractRar, SelectionMatchesWholeComponentsAndSkipsThePreCheck) {
  TempDir dir;
  ExtractRequest request;
  request.destination = dir.path();
  // "a" must take in a\in.txt, whose first component it equals, but not ab.txt, which merely
  // starts with the same letter.
  request.selection = std::vector<std::string>{"a"};
  // With 1 byte reported free, the run can succeed only if a selection bypasses the check that
  // refuses the run in the next test.
  set_free_space_override([](const std::filesystem::path&) { return std::optional<std::uint64_t>(1); });
  JobProgress progress;
  ExtractGuard guard(request.destination, 100);
  const auto result = run_branch(request, fake({{"a\\in.txt", false, "1"}, {"ab.txt", false, "2"}, {"b/c", false, "3"}}),
                                 progress, guard);
  // Cleared before the assertions, because a failing ASSERT returns at once and would leave the
  // override in force for later tests.
  set_free_space_override({});
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::filesystem::exists(dir / "a/in.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "ab.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

TEST(ExtractRar, PreCheckRefusesBeforeAnyEntryIsTouched) {
  TempDir dir;
  ExtractRequest request;
  request.destination = dir.path();
  set_free_space_override([](const std::filesystem::path&) { return std::optional<std::uint64_t>(1); });
  JobProgress progress;
  ExtractGuard guard(request.destination, 100);
  // 3 << 20 is 3,145,728 bytes against 1 byte free, which the message has to show as "3 MB
  // needed".
  const auto result = run_branch(request, fake({{"big.bin", false, std::string(3 << 20, 'x')}}), progress, guard);
  set_free_space_override({});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Message);
  EXPECT_NE(result.error().text().find("3 MB needed"), std::string::npos) << result.error().text();
  EXPECT_FALSE(std::filesystem::exists(dir / "big.bin"));
}

TEST(ExtractRar, TestRunCreatesNothingAndCountsAgainstTheUnpackedTotal) {
  ExtractRequest request;  // no destination
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 100);
  const auto result = run_branch(request, fake({{"d", true, ""}, {"f1", false, std::string(1000, 'a')}, {"f2", false, "bb"}}),
                                 progress, guard);
  ASSERT_TRUE(result);
  EXPECT_EQ(progress.bytes_expected(), 1002u);
  // Just an upper bound: the test does not fix how much has been reported by the time the run
  // returns.
  EXPECT_LE(progress.bytes_done(), 1002u);
}

TEST(ExtractRar, GuardStopSetsTheTokenAndTheMessageStaysRecorded) {
  ExtractRequest request;
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 1);  // 1 byte packed: a GiB of output is a bomb
  // Each write passes 16 MiB and the entry never ends by itself, so 64 writes make a GiB. If the
  // guard did not set the token, this call would not return.
  const auto result = run_branch(request, fake({{"bomb.bin", false, std::string(16 << 20, '\0')}}, true), progress, guard);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled);
  // The error kind is a plain Cancelled, so the reason has to come from the guard. It is asked
  // twice, here and in the next line, so the first call must leave the message in place.
  ASSERT_TRUE(guard.take_stop_message());
  EXPECT_NE(guard.take_stop_message()->find("zip bomb"), std::string::npos);
}

TEST(ExtractRar, CancelEndsTheRunWithinAFewTicks) {
  ExtractRequest request;
  JobProgress progress;
  // A packed size of 1 GiB keeps the bomb limit out of the way, so that the cancel request is what
  // ends the run.
  ExtractGuard guard(std::nullopt, 1 << 30);
  std::chrono::steady_clock::time_point cancelled_at;
  std::jthread canceller([&] {
    std::this_thread::sleep_for(100ms);
    // Stored before the request is made, so that the measured time covers the whole stretch from
    // the request to the return of the branch.
    cancelled_at = std::chrono::steady_clock::now();
    progress.request_cancel();
  });
  const auto result = run_branch(request, fake({{"endless.bin", false, std::string(4096, 'z')}}, true), progress, guard);
  const auto took = std::chrono::steady_clock::now() - cancelled_at;
  canceller.join();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled);
  EXPECT_LT(took, 500ms);  // one 50 ms tick plus the current write; generous for sanitizer builds
}

TEST(ExtractRar, WatcherHasEndedWhenTheBranchReturns) {
  TempDir dir;
  ExtractRequest request;
  request.destination = dir.path() / "missing-parent" / "x";
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 100);
  // A plain file takes the place of the destination's parent, so creating the folder must fail. It
  // has to exist before the run starts.
  write_file(dir / "missing-parent", std::string_view("a file where a folder should be"));
  const auto result = run_branch(request, fake({{"f.txt", false, "data"}}), progress, guard);
  ASSERT_FALSE(result);  // the folder cannot be made: the sink's error ends the run
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Message);
  EXPECT_EQ(result.error().text().rfind("RAR: I/O error: ", 0), 0u) << result.error().text();
  // A watcher still alive would put its own name over this one. The 150 ms wait spans three of its
  // 50 ms ticks.
  progress.set_current_name("after the run");
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(progress.current_name(), "after the run");
}

TEST(ExtractRar, ErrorMappingTable) {
  struct Row {
    RarErrorCategory category;
    // Whether a password was given. Of the five categories only ChecksumMismatch depends on it:
    // with a password it is taken as a wrong one, without it as a damaged archive reported by
    // message.
    bool password;
    ArchiveError::Kind kind;
  };
  const Row rows[] = {
      {RarErrorCategory::PasswordRequired, false, ArchiveError::Kind::PasswordRequired},
      {RarErrorCategory::PasswordRequired, true, ArchiveError::Kind::PasswordRequired},
      {RarErrorCategory::WrongPassword, false, ArchiveError::Kind::WrongPassword},
      {RarErrorCategory::WrongPassword, true, ArchiveError::Kind::WrongPassword},
      {RarErrorCategory::ChecksumMismatch, true, ArchiveError::Kind::WrongPassword},
      {RarErrorCategory::ChecksumMismatch, false, ArchiveError::Kind::Message},
      {RarErrorCategory::Cancelled, false, ArchiveError::Kind::Cancelled},
      {RarErrorCategory::Cancelled, true, ArchiveError::Kind::Cancelled},
      {RarErrorCategory::Other, false, ArchiveError::Kind::Message},
      {RarErrorCategory::Other, true, ArchiveError::Kind::Message},
  };
  for (const Row& row : rows) {
    const ArchiveError e = map_rar_error(RarError(row.category, "what the reader says"), row.password);
    EXPECT_EQ(e.kind(), row.kind) << static_cast<int>(row.category) << " " << row.password;
    if (row.kind == ArchiveError::Kind::Message) {
      EXPECT_EQ(e.text(), "RAR: what the reader says");
    }
  }
  // Through the branch: an empty password is still a password.
  JobProgress progress;
  ExtractGuard guard(std::nullopt, 100);
  // The "" makes the difference: without a password the same checksum error would map to Message.
  // It also shows that errors from the opener pass through the mapping.
  const auto r = run_branch({}, failing(RarError(RarErrorCategory::ChecksumMismatch, "crc")), progress, guard, "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), ArchiveError::Kind::WrongPassword);
}

// The reader flushes every writer at the end of its entry, so that a failing last write is an error
// of the run rather than bytes lost while the run reports success.
TEST(ExtractRar, FailedFinalFlushFailsTheRun) {
  BROSK_REQUIRE_RAR_CORPUS();
  // Takes every byte and fails only in flush, so an error can come out of the run only if the
  // reader calls flush and passes its result on.
  struct FlushFails final : Writer {
    IoResult<std::size_t> write(std::span<const std::uint8_t> d) override { return d.size(); }
    IoResult<void> flush() override { return io_fail(IoErrorKind::StorageFull, "no space left on device"); }
  };
  const auto bytes = read_file(rar_corpus() / "libarchive/test_read_format_rar5_compressed.rar");
  MemoryReader stream(bytes);
  auto source = std::make_shared<rar::SharedSource>(stream);
  rar::RarOptions options;
  auto archive = rar::open_rar(source, bytes.size(), options);
  ASSERT_TRUE(archive);
  auto result = (*archive)->extract_all(options, [](const RarEntry&) -> RarResult<std::unique_ptr<Writer>> {
    return std::make_unique<FlushFails>();
  });
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().display().find("no space left"), std::string::npos);
}

}  // namespace
}  // namespace brosk::test
