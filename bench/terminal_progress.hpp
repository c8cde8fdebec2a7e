// A progress line on standard error for the run commands: bytes done of the total, the rate and the time
// left, rewritten in place a few times a second while a long job runs, and only on a terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "platform/terminal.hpp"
#include "progress/job_progress.hpp"

namespace brosk::bench {

// "1234.5 of 2048.0 MB, 310.2 MB/s, 0:03 left"; without a known total (0) only the bytes done and the
// rate; the time left only when the rate is known.
inline std::string progress_line(std::uint64_t done, std::uint64_t total, double seconds) {
  const double mb = 1e6;
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  std::string line = total > 0 && done <= total
                         ? fmt::format("{:.1f} of {:.1f} MB", done / mb, total / mb)
                         : fmt::format("{:.1f} MB", done / mb);
  if (rate > 0) line += fmt::format(", {:.1f} MB/s", rate / mb);
  if (rate > 0 && total > done) {
    const auto left = static_cast<std::uint64_t>(static_cast<double>(total - done) / rate);
    line += fmt::format(", {}:{:02} left", left / 60, left % 60);
  }
  return line;
}

// Shows the line while it lives, from one second after it starts (short runs show nothing), and clears
// it when it ends; its thread is joined by the destructor. Shows nothing when standard error is not a
// terminal.
class TerminalProgress {
 public:
  explicit TerminalProgress(const JobProgress& progress) : progress_(progress) {
    if (standard_error_is_terminal()) thread_ = std::thread([this] { run(); });
  }
  ~TerminalProgress() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

 private:
  void run() {
    using namespace std::chrono;
    const auto start = steady_clock::now();
    bool shown = false;
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, seconds(1), [this] { return stop_; })) {
      do {
        const double elapsed = duration<double>(steady_clock::now() - start).count();
        fmt::print(stderr, "\r\x1b[K{}", progress_line(progress_.bytes_done(), progress_.bytes_expected(), elapsed));
        std::fflush(stderr);
        shown = true;
      } while (!wake_.wait_for(lock, milliseconds(250), [this] { return stop_; }));
    }
    if (shown) std::fputs("\r\x1b[K", stderr);
  }

  const JobProgress& progress_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace brosk::bench
