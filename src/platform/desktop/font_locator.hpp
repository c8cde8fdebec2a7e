// Finding font files: the Windows fonts folder when the user has one, else the fonts installed on the
// desktop, found through fontconfig.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brosk {

// A font file read whole, with the index of the face inside it.
struct FontFile {
  std::filesystem::path path;
  int face_index = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> data;
};

enum class FontWeight { Regular, Semibold };

// Implementations need not be safe for concurrent use.
class FontLocator {
 public:
  virtual ~FontLocator() = default;
  // The file of that name in the Windows fonts folder ($WINDIR/Fonts, only when WINDIR is set), when it
  // can be read and holds a glyph for every code point in `needed`; otherwise nothing.
  virtual std::optional<FontFile> windows_font(std::string_view file_name, std::span<const char32_t> needed) = 0;
  // The first of the families, in the order given, that is installed in that weight and holds a glyph for
  // every code point in `needed`; a generic family ("sans-serif") accepts whichever font the desktop
  // maps it to. Nothing when none qualifies or the file cannot be read.
  virtual std::optional<FontFile> find_font(std::span<const std::string_view> families, FontWeight weight,
                                            std::span<const char32_t> needed) = 0;
};

// The locator of this desktop.
std::unique_ptr<FontLocator> make_system_font_locator();

}  // namespace brosk
