// A thread with a stack of a chosen size, which std::thread cannot ask for.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "core/result.hpp"

namespace brosk {

// Owns one running thread; the destructor joins it. Move-only. Start, join and destruction belong to one
// thread at a time.
class SizedThread {
 public:
  // Starts `body` on a new thread whose stack holds at least `stack_size` bytes (rounded up to what the
  // system accepts). Fails with the system's error when the thread cannot be made; `body` then never
  // runs. The body must not throw.
  static IoResult<SizedThread> start(std::size_t stack_size, std::function<void()> body);

  SizedThread() = default;
  SizedThread(SizedThread&& other) noexcept;
  SizedThread& operator=(SizedThread&& other) noexcept;
  SizedThread(const SizedThread&) = delete;
  SizedThread& operator=(const SizedThread&) = delete;
  ~SizedThread();

  bool joinable() const { return started_; }
  // Waits for the thread to end; nothing when there is none (or it was joined already).
  void join();

 private:
  unsigned long handle_ = 0;  // pthread_t
  bool started_ = false;
};

}  // namespace brosk
