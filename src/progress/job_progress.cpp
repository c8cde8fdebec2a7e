/*
 * Turns the job's shared state into what the window shows and what the job's steps test. Counters,
 * phase and cancel flag are read without a lock; only the name takes the mutex. A cancel request
 * outranks the phase in the text and becomes an error in check_cancel().
 */
#include "progress/job_progress.hpp"

#include "locales/localized.hpp"
#include "progress/cancelled.hpp"

namespace brosk {

const char* phase_text(std::uint8_t phase_value, bool cancel_requested) {
  if (cancel_requested) return localized("Скасування…", "Cancelling…");
  // A value outside the enum, such as 9, matches no case and reaches the final return.
  switch (static_cast<Phase>(phase_value)) {
    case Phase::DerivingKey: return localized("Обчислення ключа з пароля…", "Deriving the key from the password…");
    case Phase::Compressing: return localized("Стискання…", "Compressing…");
    case Phase::CompressingAndEncrypting: return localized("Стискання та шифрування…", "Compressing and encrypting…");
    case Phase::Decrypting: return localized("Розшифрування…", "Decrypting…");
    case Phase::Extracting: return localized("Розпакування…", "Extracting…");
    case Phase::Preparing: break;
  }
  return localized("Підготовка…", "Preparing…");
}

void JobProgress::set_current_name(std::string name) {
  std::string old;
  {
    std::lock_guard lock(name_mutex_);
    // The swap leaves current_name_ empty, so the move below has no old text to free under the
    // lock.
    old.swap(current_name_);
    current_name_ = std::move(name);
  }
  // `old` is released outside the lock.
}

std::string JobProgress::current_name() const {
  std::lock_guard lock(name_mutex_);
  return current_name_;
}

std::string JobProgress::display_name() const {
  std::string name = current_name();
  return name.empty() ? std::string(" ") : name;
}

double JobProgress::fraction() const {
  const std::uint64_t expected = bytes_expected();
  if (expected == 0) return 0.0;
  // With 150 done of 100 expected this is 1.5, which the next line caps at 1.0.
  const double f = static_cast<double>(bytes_done()) / static_cast<double>(expected);
  return f > 1.0 ? 1.0 : f;
}

IoResult<void> JobProgress::check_cancel() const {
  if (cancel_requested()) return std::unexpected(cancelled_io_error());
  return {};
}

}  // namespace brosk
