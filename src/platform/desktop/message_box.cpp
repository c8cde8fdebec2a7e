/*
 * Shows an SDL error box and writes to standard error when SDL returns nonzero, its sign of
 * failure.
 */
#include "platform/desktop/message_box.hpp"

#include <SDL2/SDL.h>

#include <cstdio>

namespace brosk {

void show_error_box(const std::string& text) {
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "BROSK", text.c_str(), nullptr) == 0) return;
  std::fputs(text.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace brosk
