// Helpers of the .klna tests: a time limit for anything that could block, readers with faults, and a
// run of the decryption stream with a consumer on its own thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/io.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "progress/job_progress.hpp"

namespace brosk::test {

// Runs f on a thread of its own; if it has not finished within the limit the test program ends at once
// with a failure instead of hanging until the harness kills it.
template <class F>
auto within(std::chrono::seconds limit, F&& f) -> decltype(f()) {
  using R = decltype(f());
  std::packaged_task<R()> task(std::forward<F>(f));
  auto future = task.get_future();
  std::thread runner(std::move(task));
  if (future.wait_for(limit) == std::future_status::timeout) {
    std::fprintf(stderr, "test exceeded its time limit of %lld s\n", static_cast<long long>(limit.count()));
    std::fflush(stderr);
    std::_Exit(1);
  }
  runner.join();
  return future.get();
}

// A memory reader that owns its bytes, hands them out in pieces of at most `piece` bytes and may run a
// callback when the read position first reaches a mark.
class TestReader final : public Reader {
 public:
  explicit TestReader(std::vector<std::uint8_t> bytes, std::size_t piece = 1 << 20)
      : bytes_(std::move(bytes)), piece_(piece) {}
  void at_position(std::size_t mark, std::function<void()> action) {
    mark_ = mark;
    action_ = std::move(action);
  }
  // Every n-th read fails with Interrupted first.
  void interrupt_every(int n) { interrupt_every_ = n; }
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  std::size_t position() const { return pos_; }
  int reads() const { return reads_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t piece_;
  std::size_t pos_ = 0;
  std::size_t mark_ = SIZE_MAX;
  std::function<void()> action_;
  int interrupt_every_ = 0;
  int reads_ = 0;
};

// What one run of decrypt_klna_stream gave.
struct StreamRun {
  KlnaResult<void> result;
  std::vector<PlainChunk> chunks;
  std::uint8_t phase = 0;
  std::vector<std::uint8_t> joined() const;
};

struct StreamOptions {
  std::string password = "correct horse battery";
  std::size_t stop_after_chunks = SIZE_MAX;  // the consumer goes away after this many chunks
  std::function<void(TestReader&, JobProgress&)> prepare;
};

// Decrypts `container` with a consumer thread on a channel of 8 chunks, both bounded in time.
StreamRun run_stream(std::vector<std::uint8_t> container, const StreamOptions& options = {});

}  // namespace brosk::test
