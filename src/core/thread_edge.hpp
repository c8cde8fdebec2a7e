// The edge of a worker thread: nothing thrown inside may escape it.
#pragma once

#include <exception>
#include <utility>

namespace brosk {

// Returns f(); if f throws anything, returns on_failure() instead (for example the component's
// "extraction thread failed" error). Use it as the outermost call of every thread body.
template <class F, class OnFailure>
auto run_at_thread_edge(F&& f, OnFailure&& on_failure) noexcept -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    return std::forward<OnFailure>(on_failure)();
  }
}

}  // namespace brosk
