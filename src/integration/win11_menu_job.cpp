/*
 * Runs one switch of the menu on a worker thread and lets the window thread collect its result
 * without waiting. The worker sends its outcome through a channel and then raises a shared flag.
 * Polling reads the channel first and the flag second, which is how it tells a job still at work
 * from one that ended silently.
 */
#include "integration/win11_menu_job.hpp"

#include <system_error>

#include "core/thread_edge.hpp"
#include "integration/certificate_trust.hpp"
#include "integration/sparse_package.hpp"
#include "platform/fs.hpp"

namespace brosk {
namespace {

constexpr std::string_view internal_fault = "внутрішня помилка";  // Ukrainian only, shown in every language

PackageResult<void> switch_on() {
  const auto files = find_sparse_package_files();
  if (!files) return std::unexpected(PackageError::file_not_found(std::string(menu_package_file_name)));
  const std::filesystem::path package = files->folder / menu_package_file_name;
  const std::filesystem::path certificate = files->folder / signing_certificate_file_name;
  auto registered = register_sparse_package(package, files->folder);
  // Only a refusal over the certificate leads to a second attempt, and only when the certificate
  // file is there. The registration is repeated once, and whatever it returns then is final.
  if (!registered && registered.error().kind() == PackageError::Kind::CertificateNotTrusted && is_file_at(certificate)) {
    BROSK_TRY(request_trust_certificate(certificate));
    registered = register_sparse_package(package, files->folder);
  }
  if (registered) set_windows11_menu_disabled(false);
  return registered;
}

PackageResult<void> switch_off() {
  auto removed = unregister_sparse_package();
  if (removed) set_windows11_menu_disabled(true);
  return removed;
}

}  // namespace

void win11_menu_job(Win11MenuJobStart start) {
  const PackageResult<void> result = start.enable ? switch_on() : switch_off();
  Win11MenuOutcome outcome;
  if (!result) outcome = std::unexpected(package_error_text(result.error()));
  (void)start.outcome.send(std::move(outcome));
  // The outcome is already sent when the redraw is requested, so the frame drawn for that request
  // can find it by polling.
  start.outcome.close();
  if (start.request_redraw) start.request_redraw();
}

Win11MenuSwitch::Win11MenuSwitch(bool enable, Receiver<Win11MenuOutcome> outcome)
    : enable_(enable), outcome_(std::move(outcome)) {}

IoResult<std::unique_ptr<Win11MenuSwitch>> Win11MenuSwitch::start(bool enable, std::function<void()> request_redraw,
                                                                 std::function<void(Win11MenuJobStart)> body) {
  auto [sender, receiver] = make_channel<Win11MenuOutcome>(0);
  std::unique_ptr<Win11MenuSwitch> running(new Win11MenuSwitch(enable, std::move(receiver)));
  try {
    // The flag is captured as a shared pointer, so the thread holds its own reference to it. The
    // redraw callback is copied twice: one copy goes into the job, the other stays here for when
    // the job fails.
    running->thread_ = std::thread([ended = running->ended_, job = Win11MenuJobStart{std::move(sender), request_redraw, enable},
                                    request_redraw, body = std::move(body)]() mutable {
      const bool finished = run_at_thread_edge([&] { body(std::move(job)); return true; }, [] { return false; });
      // Release pairs with the acquire load in poll: whoever sees true also sees everything the
      // job did before, its send included.
      ended->store(true, std::memory_order_release);
      // A job that failed on the way asked for no frame; the window is to see its end at once all the same.
      if (!finished && request_redraw) run_at_thread_edge([&] { request_redraw(); return true; }, [] { return false; });
    });
  } catch (const std::system_error& error) {
    return io_fail(IoErrorKind::Other, error.what());
  }
  return running;
}

Win11MenuSwitch::~Win11MenuSwitch() {
  // Not joinable when the thread could not be started; joining then would throw.
  if (thread_.joinable()) thread_.join();
}

std::optional<Win11MenuOutcome> Win11MenuSwitch::poll() {
  if (delivered_) return std::nullopt;
  std::optional<Win11MenuOutcome> outcome = outcome_.try_receive();
  if (!outcome && ended_->load(std::memory_order_acquire)) {
    // The job may have sent just before it ended.
    outcome = outcome_.try_receive();
    if (!outcome) outcome = Win11MenuOutcome(std::unexpected(std::string(internal_fault)));
  }
  delivered_ = outcome.has_value();
  return outcome;
}

}  // namespace brosk
