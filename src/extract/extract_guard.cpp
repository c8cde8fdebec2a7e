/*
 * Keeps one running total of output for all threads and turns a crossed limit into an I/O error
 * that the writing code passes up. check_disk_space belongs before the first add_written: the size
 * it announces holds back the free-space queries until the output exceeds it. The stop text is
 * also stored here, so with_stop_message can restore it when the failure comes back as some other
 * error.
 */
#include "extract/extract_guard.hpp"

#include <algorithm>

#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/disk_space.hpp"

namespace brosk {
namespace {

std::uint64_t mib_rounded_up(std::uint64_t bytes) {
  constexpr std::uint64_t mib = 1 << 20;
  // Dividing first avoids the overflow that adding almost 1 MiB to a huge size could cause;
  // 1048577 bytes give 2.
  return bytes / mib + (bytes % mib != 0 ? 1 : 0);
}

}  // namespace

ExtractGuard::ExtractGuard(std::optional<std::filesystem::path> destination, std::uint64_t packed_size)
    : destination_(std::move(destination)), packed_size_(packed_size) {}

IoResult<void> ExtractGuard::add_written(std::uint64_t n) {
  // fetch_add returns the old value, so n is added again to get this thread's own total. Refused
  // bytes stay counted, so once the ratio is exceeded later calls fail too.
  const std::uint64_t total = written_.fetch_add(n, std::memory_order_relaxed) + n;
  // Both limits must be met: a packed size of 100000 bytes reaches the ratio at 1000100000, still
  // below the floor, so output goes on to 1 GiB.
  if (total >= zip_bomb_floor && total / std::max<std::uint64_t>(packed_size_, 1) >= zip_bomb_ratio) {
    return std::unexpected(record_stop(
        localized("Розпакування зупинено: архів розгортається аномально й схожий на zip-бомбу.",
                  "Extraction stopped: the archive expands abnormally and looks like a zip bomb.")));
  }
  if (total < next_check_.load(std::memory_order_relaxed)) return {};
  // Threads crossing the same mark together may each ask for the free space; that is harmless.
  next_check_.store(total + free_space_check_step, std::memory_order_relaxed);
  // The mark has already moved, so output within the announced size also pays for this test just
  // once per step.
  if (!destination_ || announced_.load(std::memory_order_relaxed) >= total) return {};
  const auto free = free_space_of(*destination_);
  // An unknown amount of free space doesn't stop the run.
  if (free && *free < free_space_floor) {
    return std::unexpected(record_stop(localized("Розпакування зупинено: на диску закінчується місце.",
                                                 "Extraction stopped: the disk is running out of space.")));
  }
  return {};
}

std::expected<void, ArchiveError> ExtractGuard::check_disk_space(std::uint64_t needed) {
  announced_.store(needed, std::memory_order_relaxed);
  if (!destination_) return {};
  const auto free = free_space_of(*destination_);
  if (!free || *free >= needed) return {};
  return std::unexpected(ArchiveError::message(
      fill_placeholders(localized("Недостатньо місця на диску: потрібно {0} МБ, вільно {1} МБ.",
                                  "Not enough disk space: {0} MB needed, {1} MB free."),
                        mib_rounded_up(needed), mib_rounded_up(*free))));
}

IoError ExtractGuard::record_stop(const std::string& message) {
  {
    std::lock_guard lock(stop_mutex_);
    stop_message_ = message;
  }
  return IoError(IoErrorKind::Other, message);
}

std::optional<std::string> ExtractGuard::take_stop_message() const {
  std::lock_guard lock(stop_mutex_);
  return stop_message_;
}

ArchiveError ExtractGuard::with_stop_message(ArchiveError error) const {
  if (auto message = take_stop_message()) return ArchiveError::message(std::move(*message));
  return error;
}

}  // namespace brosk
