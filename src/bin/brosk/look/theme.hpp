// The window's look: the light or dark palette chosen at start (and again from the Home screen), the
// toolkit's style rewritten from it, the clear colour, and the spacing and text sizes the screens use.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ImGuiContext;

namespace brosk {

// The process-wide flag: true while the light palette is in use; false (dark) before the first
// apply_theme. Written and read on the window thread only.
bool light_theme();

// The system's "applications use the light theme" value, typed as the system stores it.
enum class SystemValueType : std::uint8_t { Dword, DwordBigEndian, Other };
struct SystemThemeValue {
  SystemValueType type = SystemValueType::Dword;
  std::vector<std::uint8_t> bytes;
};
// Reads that value; nothing when it is missing or cannot be read.
using SystemThemeSource = std::function<std::optional<SystemThemeValue>()>;

// The desktop's colour scheme as that value: a 4-byte number 1 for light, 0 for dark, nothing when the
// desktop states no preference.
SystemThemeSource desktop_theme_source();

// The theme number of the `Theme` preference: exactly "light" 1, exactly "dark" 2, anything else or
// nothing 0 (follow the system).
std::uint8_t theme_from_preference(const std::optional<std::string>& value);

// Whether a theme number means light: 1 (and any number but 0 and 2) light, 2 dark, 0 the system's value:
// a 4-byte Dword as it is, a 4-byte big-endian Dword with its bytes reversed, non-zero meaning light;
// missing, another type or another length gives dark.
bool theme_is_light(std::uint8_t theme, const SystemThemeSource& system);

// Decides light or dark, sets light_theme(), makes the context use the toolkit's light or dark style and
// rewrites it from the palette, with the program's spacing. The next frame shows it. Window thread only.
void apply_theme(ImGuiContext* context, std::uint8_t theme, const SystemThemeSource& system = desktop_theme_source());

// The window's clear colour: the palette's background as floats 0..1, alpha 1.
std::array<float, 4> background_color();

// The height of buttons and other interactive widgets, in points.
inline constexpr float interact_height = 34.0f;

}  // namespace brosk
