// The program's 64 × 64 picture: the window icon and the Home header's logo.
#pragma once

#include <array>
#include <cstdint>

namespace brosk {

inline constexpr int logo_size = 64;

// RGBA, 8 bits per channel, straight (unpremultiplied) alpha as the toolkit blends it, rows from the top:
// 16384 bytes.
const std::array<std::uint8_t, logo_size * logo_size * 4>& logo_pixels();

}  // namespace brosk
