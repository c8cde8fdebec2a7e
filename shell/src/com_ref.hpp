// An owned reference to a COM-shaped interface: released when the owner ends. Move-only.
#pragma once

#include <utility>

namespace brosk::com {

template <class T>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns (null allowed).
  explicit ComRef(T* owned) : pointer_(owned) {}
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) reset(std::exchange(other.pointer_, nullptr));
    return *this;
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() { reset(); }

  // Adds a reference of its own to a borrowed pointer.
  static ComRef share(T* borrowed) {
    if (borrowed != nullptr) borrowed->AddRef();
    return ComRef(borrowed);
  }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Releases the held reference and takes over another.
  void reset(T* owned = nullptr) {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = owned;
  }
  // Gives up the reference without releasing it.
  T* detach() { return std::exchange(pointer_, nullptr); }
  // The output slot for a call that hands out a reference (what was held is released first).
  T** put() {
    reset();
    return &pointer_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

 private:
  T* pointer_ = nullptr;
};

}  // namespace brosk::com
