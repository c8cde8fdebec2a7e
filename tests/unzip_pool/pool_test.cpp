// The pool: worker count and names, priority, running inline, and cancellation at any point leaving no
// partly written file.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "extract/extract_run.hpp"
#include "platform/system_info.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "unzip_test_helpers.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

// The override replaces the machine's processor count, so the cap can be tested anywhere: 7
// processors give 7 workers, while 64 still give 16.
TEST(Workers, OnePerProcessorAtMostSixteen) {
  for (auto [processors, expected] : {std::pair{1u, 1u}, {7u, 7u}, {16u, 16u}, {64u, 16u}}) {
    set_processor_count_override(processors);
    EXPECT_EQ(unzip_worker_count(), expected) << processors;
  }
  // Without this, the 64 of the last case would stay set for tests that run later in the same
  // process.
  set_processor_count_override(0);
}

// Name and nice value of every thread of this process.
std::map<std::string, int> thread_names_and_nice() {
  std::map<std::string, int> out;
  // Each folder under /proc/self/task belongs to one thread of this process, the test's own thread
  // included.
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The name stands in parentheses and may hold spaces or parentheses itself, so it is cut from
    // the first opening one to the last closing one. A thread that ended before its stat could be
    // read gives an empty line, which has neither and is skipped.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    // Two characters on from the closing parenthesis, past the space, the text starts with field
    // 3.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    // Fields after the name: state is field 3; nice is field 19.
    for (int i = 3; i < 19 && rest >> field; ++i) {
    }
    // The loop has used up fields 3 to 18, so the next value read is field 19.
    int nice = 0;
    rest >> nice;
    // Threads that share a name share one key and the last one read stays. The workers carry
    // different numbers, so none of them hides another.
    out[line.substr(open + 1, close - open - 1)] = nice;
  }
  return out;
}

TEST(Workers, NamedAndBelowNormalPriority) {
  JobProgress progress;
  ExtractRun run(ExtractRequest{}, progress, 1);
  UnzipPool pool(run);
  // Asking for 20 shows that start_workers applies the cap of 16 itself.
  pool.start_workers(20);
  ASSERT_EQ(pool.started_workers(), 16u);
  EXPECT_FALSE(pool.runs_inline());
  // The workers name themselves and lower their priority (nice 5 or weaker) as they start.
  auto all_ready = [](std::map<std::string, int>& threads) {
    // One missing name, or one nice value under 5, means that not all workers have finished
    // setting themselves up.
    for (unsigned i = 0; i < 16; ++i) {
      auto it = threads.find(fmt::format("brosk-unzip-{}", i));
      if (it == threads.end() || it->second < 5) return false;
    }
    return true;
  };
  std::map<std::string, int> threads;
  // A thread that has just started may not have its name and priority yet, so the threads are
  // looked at again every 5 ms, up to 400 times, which is about two seconds. The last look is kept
  // for the checks below.
  for (int i = 0; i < 400; ++i) {
    threads = thread_names_and_nice();
    if (all_ready(threads)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(all_ready(threads));
  EXPECT_FALSE(threads.contains("brosk-unzip-16"));
  // Given a success and no failed job, finish answers success, and afterwards no worker counts as
  // started.
  EXPECT_TRUE(pool.finish({}));
  EXPECT_EQ(pool.started_workers(), 0u);
}

TEST(Workers, NoWorkerMeansEveryJobRunsInline) {
  JobProgress progress;
  ExtractRun run(ExtractRequest{}, progress, 1);
  UnzipPool pool(run);
  pool.start_workers(0);
  EXPECT_TRUE(pool.runs_inline());
  UnzipJob job;
  job.name = "x";
  // The job's bytes are expected to come out as they are: 1000 in and 1000 out, with the checksum
  // taken over the same data.
  job.data = test::compressible_bytes(1000, 1);
  job.uncompressed_size = 1000;
  job.crc32 = test::crc32_of(job.data);
  ASSERT_TRUE(submit_job(pool, std::move(job)));
  // Decoded before submit_job returned.
  EXPECT_EQ(progress.bytes_done(), 1000u);
  EXPECT_TRUE(pool.finish({}));
}

TEST(Workers, FirstErrorIsTakenOnceThenCancelledStays) {
  JobProgress progress;
  ExtractRun run(ExtractRequest{}, progress, 1);
  UnzipPool pool(run);
  pool.start_workers(2);
  UnzipJob bad;
  bad.name = "bad.txt";
  bad.data = test::compressible_bytes(1000, 1);
  bad.uncompressed_size = 1000;
  // Flipping the lowest bit always gives a different checksum, so the data is intact and only the
  // comparison at the end of the job can fail.
  bad.crc32 = test::crc32_of(bad.data) ^ 1;
  ASSERT_TRUE(submit_job(pool, std::move(bad)));
  // The submit above succeeds because the job fails later, on a worker. The wait is where that
  // failure comes back.
  auto first = wait_for_jobs(pool);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "damaged archive entry: bad.txt");
  // The failure has been handed out, but the pool must not look healthy again: a second wait and
  // finish, even when finish is given a success, both answer Cancelled.
  auto again = wait_for_jobs(pool);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind(), ArchiveError::Kind::Cancelled);
  auto finished = pool.finish({});
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind(), ArchiveError::Kind::Cancelled);
}

// A failing job aborts the others, which then stop with Cancelled: their Cancelled must never take the
// place of the failure that caused it, however the workers' steps interleave.
TEST(Workers, FailureIsReportedNotTheCancelledItCauses) {
  BROSK_SETS_OWN_WORKERS();
  const auto good_data = test::random_bytes(1 << 20, 7);
  const auto good_crc = test::crc32_of(good_data);
  // How the workers' steps interleave changes from run to run, so the same race is tried 300
  // times, each time with a new pool.
  for (int round = 0; round < 300; ++round) {
    JobProgress progress;
    ExtractRun run(ExtractRequest{}, progress, 1ULL << 40);
    UnzipPool pool(run);
    pool.start_workers(16);
    ArchiveResult result;
    // Once job 8 has failed, a later submit may be refused. The loop then stops and keeps that
    // answer, which may be a Cancelled, in result.
    for (int i = 0; i < 32 && result; ++i) {
      UnzipJob job;
      job.name = fmt::format("f{}.bin", i);
      job.data = good_data;
      job.uncompressed_size = good_data.size();
      // Only job 8 gets a wrong checksum, so f8.bin is the one name the final error may carry.
      job.crc32 = good_crc ^ (i == 8 ? 1u : 0u);
      result = submit_job(pool, std::move(job));
    }
    // Whatever the loop ended with goes through finish, which has to put the real failure in place
    // of a Cancelled that it caused.
    result = pool.finish(std::move(result));
    ASSERT_FALSE(result) << round;
    ASSERT_EQ(result.error().text(), "damaged archive entry: f8.bin") << round;
  }
}

// Passes reads through and requests cancellation once `limit` bytes have been read.
class CancellingReader final : public SeekReader {
 public:
  // The inner reader is owned, but progress is only referred to and must outlive this reader.
  CancellingReader(std::unique_ptr<SeekReader> inner, JobProgress& progress, std::uint64_t limit)
      : inner_(std::move(inner)), progress_(progress), limit_(limit) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    auto n = inner_->read(buf);
    // The cancel is requested after the read has succeeded, and its bytes are still returned, so
    // the extraction has to notice the request by itself. Bytes read again after a seek count
    // again.
    if (n && (read_ += *n) >= limit_) progress_.request_cancel();
    return n;
  }
  IoResult<std::uint64_t> seek(std::uint64_t offset) override { return inner_->seek(offset); }
  IoResult<std::uint64_t> length() override { return inner_->length(); }
  std::uint64_t position() const override { return inner_->position(); }

 private:
  std::unique_ptr<SeekReader> inner_;
  JobProgress& progress_;
  std::uint64_t limit_;
  std::uint64_t read_ = 0;
};

// The fixture is built anew for each test. contents_ keeps the full bytes of every entry under its
// archive name, which is what files left on disk are compared with.
class Cancellation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<test::ZipTestEntry> entries;
    // Sizes grow from 20,000 bytes to 2,380,000, and every third entry is stored, so a cancel can
    // meet short and long jobs of both methods.
    for (int i = 0; i < 60; ++i) {
      const std::string name = fmt::format("d/small-{:02}.txt", i);
      contents_[name] = test::compressible_bytes(static_cast<std::size_t>(20000 + 40000 * i), i);
      entries.push_back(i % 3 == 0 ? test::stored_entry(name, contents_[name]) : test::deflated_entry(name, contents_[name]));
      if (i == 30) {
        // Decoded on the calling thread, in blocks.
        contents_["big.bin"] = test::random_bytes((17u << 20) + 3, 99);
        // The large entry follows small-30, so there are small entries both before and after it.
        entries.push_back(test::stored_entry("big.bin", contents_["big.bin"]));
      }
    }
    zip_ = dir_ / "c.zip";
    test::write_file(zip_, test::build_zip(entries));
    length_ = fs::file_size(zip_);
  }

  // Every file left must be whole.
  void expect_only_whole_files(const fs::path& root) {
    // Folders may remain after a cancel; their names end in a slash and are passed over. A file
    // that the archive never held is a failure too.
    for (const auto& rel : test::list_tree(root)) {
      if (rel.ends_with("/")) continue;
      ASSERT_TRUE(contents_.contains(rel)) << rel;
      EXPECT_EQ(test::read_file(root / rel), contents_[rel]) << "partial file left: " << rel;
    }
  }

  test::TempDir dir_;
  fs::path zip_;
  std::uint64_t length_ = 0;
  std::map<std::string, std::vector<std::uint8_t>> contents_;
};

TEST_F(Cancellation, AtAnyReadLeavesNoPartialFile) {
  BROSK_SETS_OWN_WORKERS();
  for (unsigned workers : {1u, 16u}) {
    for (int step = 1; step <= 12; ++step) {
      // The limits go up in twelfths of the archive's length: 1,200 bytes would give 100, 200 and
      // so on up to 1,200.
      const std::uint64_t limit = length_ * static_cast<std::uint64_t>(step) / 12;
      SCOPED_TRACE(fmt::format("workers {} cancel after {} of {} bytes", workers, limit, length_));
      test::TempDir out;
      JobProgress progress;
      auto reader = open_archive_reader(zip_);
      ASSERT_TRUE(reader);
      ExtractRequest request;
      request.destination = out / "x";
      auto result = extract_zip_parallel(std::make_unique<CancellingReader>(std::move(*reader), progress, limit),
                                         request, std::nullopt, progress, {.workers = workers});
      // A high limit may never be reached if fewer bytes are read through the stream, and then
      // success is right. Once the cancel has been requested, only Cancelled is accepted.
      if (progress.cancel_requested()) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled);
      }
      expect_only_whole_files(out / "x");
    }
  }
}

TEST_F(Cancellation, FromAnotherThreadAtAnyMoment) {
  BROSK_SETS_OWN_WORKERS();
  for (int delay_ms : {0, 1, 3, 7, 15, 30, 60}) {
    SCOPED_TRACE(fmt::format("cancel after {} ms", delay_ms));
    test::TempDir out;
    JobProgress progress;
    std::jthread canceller([&] {
      // The delay runs from the start of this thread, so with 0 ms the request can come before the
      // extraction has read anything.
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      progress.request_cancel();
    });
    auto result = test::extract_file(zip_, out / "x", {.workers = 16}, {}, &progress);
    canceller.join();
    // The extraction may be done before the delay is over, so success is allowed here. Whole files
    // are required in both cases.
    if (!result) {
      EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Cancelled);
    }
    expect_only_whole_files(out / "x");
  }
}

}  // namespace
}  // namespace brosk
