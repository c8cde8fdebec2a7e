// The context-menu library's complete file, carried inside the program (the build assembles the built
// library into it) and written out byte for byte when the program installs itself.
#pragma once

#include <cstdint>
#include <span>

extern "C" const std::uint8_t brosk_shell_image_begin[];
extern "C" const std::uint8_t brosk_shell_image_end[];

namespace brosk {

inline std::span<const std::uint8_t> carried_shell_library() {
  return {brosk_shell_image_begin, brosk_shell_image_end};
}

}  // namespace brosk
