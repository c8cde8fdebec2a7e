/*
 * Runs a function on a POSIX thread with a chosen stack size and keeps the handle until it is
 * joined. The body reaches the new thread as a raw pointer to a heap object, which run_body takes
 * over and frees. While started_ is set the handle still needs a join; a move clears it in the
 * source, so the join happens once.
 */
#include "platform/sized_thread.hpp"

#include <limits.h>
#include <pthread.h>

#include <utility>

#include "platform/os_error.hpp"

namespace brosk {
namespace {

void* run_body(void* raw) {
  std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

}  // namespace

IoResult<SizedThread> SizedThread::start(std::size_t stack_size, std::function<void()> body) {
  static_assert(sizeof(pthread_t) <= sizeof(unsigned long));
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return std::unexpected(os_error(error));
  const std::size_t minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
  const std::size_t size = stack_size < minimum ? minimum : stack_size;
  int error = pthread_attr_setstacksize(&attributes, size);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t handle{};
  // The pointer is only lent, so a failed create still frees the body here. After success the new
  // thread may already have deleted it.
  if (error == 0) error = pthread_create(&handle, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(os_error(error));
  (void)owned.release();  // the thread owns it now
  SizedThread thread;
  thread.handle_ = static_cast<unsigned long>(handle);
  thread.started_ = true;
  return thread;
}

SizedThread::SizedThread(SizedThread&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), started_(std::exchange(other.started_, false)) {}

SizedThread& SizedThread::operator=(SizedThread&& other) noexcept {
  if (this != &other) {
    // Overwriting the handle first would lose a thread that was never joined.
    join();
    handle_ = std::exchange(other.handle_, 0);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

SizedThread::~SizedThread() { join(); }

void SizedThread::join() {
  if (!started_) return;
  pthread_join(static_cast<pthread_t>(handle_), nullptr);
  started_ = false;
}

}  // namespace brosk
