// A stop flag shared between a reader that polls it and the thread that decides to stop it.
#pragma once

#include <atomic>
#include <memory>

namespace brosk {

// Copies share one flag (the token is reference-counted). A token reads as set when it or any token up
// its parent chain has been set. Safe for concurrent use.
class CancelToken {
 public:
  // A clear token without a parent.
  CancelToken();
  // A clear token that also reads as set once parent is set.
  static CancelToken child_of(const CancelToken& parent);

  // One-way: nothing clears it.
  void set();
  bool is_set() const;

 private:
  struct State {
    std::atomic<bool> flag{false};
    std::shared_ptr<const State> parent;
  };
  std::shared_ptr<State> state_;
};

}  // namespace brosk
