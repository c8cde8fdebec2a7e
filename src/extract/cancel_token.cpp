/*
 * Setting marks one shared flag; reading walks up the parents, so a stop reaches children, not
 * parents.
 */
#include "extract/cancel_token.hpp"

namespace brosk {

CancelToken::CancelToken() : state_(std::make_shared<State>()) {}

CancelToken CancelToken::child_of(const CancelToken& parent) {
  CancelToken child;
  // Shared ownership keeps the parent's flag valid after its last token is gone.
  child.state_->parent = parent.state_;
  return child;
}

void CancelToken::set() { state_->flag.store(true, std::memory_order_release); }

bool CancelToken::is_set() const {
  for (const State* s = state_.get(); s != nullptr; s = s->parent.get())
    if (s->flag.load(std::memory_order_acquire)) return true;
  return false;
}

}  // namespace brosk
