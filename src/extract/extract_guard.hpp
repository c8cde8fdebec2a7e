// The extraction guard: stops an extraction that expands like a zip bomb or fills the disk, and keeps
// the text that explains the stop.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "extract/archive_error.hpp"
#include "core/result.hpp"

namespace brosk {

inline constexpr std::uint64_t zip_bomb_floor = 1ULL << 30;          // bytes written before the ratio counts
inline constexpr std::uint64_t zip_bomb_ratio = 10001;               // written / packed that stops
inline constexpr std::uint64_t free_space_check_step = 32ULL << 20;  // output between free-space queries
inline constexpr std::uint64_t free_space_floor = 64ULL << 20;       // free bytes below which output stops

// One per extraction of one archive, shared by reference with the extraction's threads. Every member is
// safe for concurrent use: the counters are atomics, and the stop message has its own lock.
class ExtractGuard {
 public:
  // destination: where the output goes (nothing in a test run, which never looks at free space).
  // packed_size: the archive's size in bytes (0 counts as 1 for the ratio).
  ExtractGuard(std::optional<std::filesystem::path> destination, std::uint64_t packed_size);
  ExtractGuard(const ExtractGuard&) = delete;
  ExtractGuard& operator=(const ExtractGuard&) = delete;

  // Counts n more bytes of output, before they are written. Fails, after recording the stop message,
  // when the total is at least 1 GiB and at least 10001 times the packed size, or when the output has
  // passed the announced size and the destination has less than 64 MiB free (asked at most once per
  // 32 MiB of output, never before the first 32 MiB). The error's text is the stop message.
  IoResult<void> add_written(std::uint64_t n);

  // Announces the total size about to be written. With a destination whose free space is known to be
  // below needed, fails with a Message naming both sizes in MiB, rounded up.
  std::expected<void, ArchiveError> check_disk_space(std::uint64_t needed);

  // Stores message (replacing an earlier one) and returns the error that add_written hands back.
  IoError record_stop(const std::string& message);
  // A copy of the stored stop message, if any; it stays stored.
  std::optional<std::string> take_stop_message() const;
  // How an extraction that failed reports: Message(stop message) when one is recorded, whatever error
  // the stop caused further down (a failed write, a cancelled reader); else error unchanged.
  ArchiveError with_stop_message(ArchiveError error) const;

  std::uint64_t written() const { return written_.load(std::memory_order_relaxed); }
  std::uint64_t announced_size() const { return announced_.load(std::memory_order_relaxed); }
  std::uint64_t packed_size() const { return packed_size_; }
  const std::optional<std::filesystem::path>& destination() const { return destination_; }

 private:
  const std::optional<std::filesystem::path> destination_;
  const std::uint64_t packed_size_;
  std::atomic<std::uint64_t> announced_{0};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> next_check_{free_space_check_step};
  mutable std::mutex stop_mutex_;
  std::optional<std::string> stop_message_;
};

}  // namespace brosk
