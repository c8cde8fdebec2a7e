// Jobs whose compressed bytes come in pieces: decoded whole wherever the pieces are cut, each piece freed
// as soon as it is decoded, and the queue budget whole again once the jobs are done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <limits>

#include "extract/extract_run.hpp"
#include "support/test_support.hpp"
#include "support/zip_builder.hpp"
#include "unzip_pool/unzip_pool.hpp"

namespace brosk {
namespace {

// A piece that notes how far decoding had come when it was freed.
class TrackedPiece final : public HeldPiece {
 public:
  TrackedPiece(std::vector<std::uint8_t> bytes, const JobProgress& progress, std::atomic<std::uint64_t>& first_freed)
      : bytes_(std::move(bytes)), progress_(progress), first_freed_(first_freed) {}
  ~TrackedPiece() override {
    const std::uint64_t done = progress_.bytes_done();
    std::uint64_t seen = first_freed_.load();
    while (done < seen && !first_freed_.compare_exchange_weak(seen, done)) {
    }
  }
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  const JobProgress& progress_;
  std::atomic<std::uint64_t>& first_freed_;
};

// The bytes cut into pieces of the given sizes in turn (the last size repeats).
std::vector<std::vector<std::uint8_t>> cut(const std::vector<std::uint8_t>& bytes,
                                           const std::vector<std::size_t>& sizes) {
  std::vector<std::vector<std::uint8_t>> pieces;
  std::size_t next = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t n = std::min(sizes[std::min(next++, sizes.size() - 1)], bytes.size() - at);
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  return pieces;
}

// Ends the test program when f hangs: a budget that never comes back would block a submission for good.
template <class F>
void within_a_minute(F&& f) {
  auto done = std::async(std::launch::async, std::forward<F>(f));
  if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
    ADD_FAILURE() << "did not end within a minute";
    std::_Exit(1);
  }
  done.get();
}

TEST(HeldPieces, DecodedWhereverCutAndFreedAsTheyGo) {
  const auto content = test::random_bytes(3u << 20, 7);
  const auto text = test::compressible_bytes(3u << 20, 8);
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>& content;
    bool deflated;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {"deflated, frames of 1 MiB", content, true, {1u << 20}},
      {"deflated, an odd first piece", content, true, {5, (1u << 20) + 3}},
      {"deflated text, pieces of a few bytes", text, true, {1, 2, 3, 7}},
      {"stored, frames of 1 MiB", content, false, {1u << 20}},
      {"stored, pieces of 100 KiB", content, false, {100u << 10}},
  };
  for (const unsigned workers : {0u, 2u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << workers << " workers");
      const auto data = c.deflated ? test::deflated_entry("x", c.content).data : c.content;
      JobProgress progress;
      ExtractRun run(ExtractRequest{}, progress, data.size());
      std::atomic<std::uint64_t> first_freed{std::numeric_limits<std::uint64_t>::max()};
      within_a_minute([&] {
        UnzipPool pool(run);
        pool.start_workers(workers);
        for (int round = 0; round < 3; ++round) {
          UnzipJob job;
          job.name = "x";
          for (auto& piece : cut(data, c.sizes))
            job.pieces.push_back(std::make_unique<TrackedPiece>(std::move(piece), progress, first_freed));
          job.uncompressed_size = c.content.size();
          job.crc32 = test::crc32_of(c.content);
          job.deflated = c.deflated;
          ASSERT_TRUE(submit_job(pool, std::move(job)));
        }
        ASSERT_TRUE(wait_for_jobs(pool));
        // Every piece left the budget: a job as large as the whole budget is taken at once.
        UnzipJob full;
        full.name = "full";
        full.data.assign(unzip_queue_budget, 0);
        full.uncompressed_size = unzip_queue_budget;
        full.crc32 = test::crc32_of(full.data);
        ASSERT_TRUE(submit_job(pool, std::move(full)));
        EXPECT_TRUE(pool.finish({}));
      });
      EXPECT_EQ(progress.bytes_done(), 3 * c.content.size() + unzip_queue_budget);
      EXPECT_LT(first_freed.load(), c.content.size()) << "the first piece went only once its job was done";
    }
  }
}

}  // namespace
}  // namespace brosk
