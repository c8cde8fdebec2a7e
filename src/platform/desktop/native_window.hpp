// The desktop's own handle of a top-level window, for the few things the window shells do not offer.
#pragma once

#include <cstdint>

namespace brosk {

// An X11 window: the display connection (a Display*) and the window's id. Valid while the window lives.
struct NativeWindow {
  void* display = nullptr;
  std::uint64_t window = 0;
  bool operator==(const NativeWindow&) const = default;
};

}  // namespace brosk
