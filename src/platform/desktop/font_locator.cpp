/*
 * Finds a font file by name in the Windows folder or by family through fontconfig, and hands it
 * out only after its bytes are in memory and FreeType has confirmed the needed glyphs. find_font
 * tries the families in order: match asks fontconfig for its best candidate, and accept rejects
 * one that is merely a substitute. Both routes share read_whole and has_glyphs, so a font that
 * cannot be loaded counts as not found and the search moves on to the next family.
 */
#include "platform/desktop/font_locator.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace brosk {
namespace {

// 64 MiB (67,108,864 bytes). The size is checked before the buffer is allocated, so a larger file
// costs no memory.
constexpr std::uint64_t max_font_size = 64u << 20;

std::shared_ptr<const std::vector<std::uint8_t>> read_whole(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > max_font_size) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  auto data = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size));
  // A file that shrank after its size was taken gives a short read, which fails the stream and
  // returns null instead of a partly filled buffer.
  if (!in.read(reinterpret_cast<char*>(data->data()), static_cast<std::streamsize>(size))) return nullptr;
  return data;
}

bool has_glyphs(const std::vector<std::uint8_t>& data, int face_index, std::span<const char32_t> needed) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  bool all = FT_New_Memory_Face(library, data.data(), static_cast<FT_Long>(data.size()), face_index, &face) == 0;
  // Glyph index 0 stands for a missing glyph, so the first code point that maps to it ends the
  // test. With nothing needed, the face must still open at face_index.
  for (std::size_t i = 0; all && i < needed.size(); ++i) all = FT_Get_Char_Index(face, needed[i]) != 0;
  // The face goes before the library: FT_Done_FreeType destroys the faces that are still open,
  // which would leave this pointer dangling.
  if (face != nullptr) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return all;
}

// These names are aliases that fontconfig maps to a real family, so the matched name would differ
// from the one asked for; accept skips its name comparison for them.
bool is_generic(std::string_view family) {
  return family == "sans-serif" || family == "serif" || family == "monospace";
}

class SystemFontLocator final : public FontLocator {
 public:
  // The configuration is loaded for this object alone and destroyed with it, hence no copying. It
  // is null when fontconfig could not load, and find_font then finds nothing while windows_font
  // still works.
  SystemFontLocator() : config_(FcInitLoadConfigAndFonts()) {}
  ~SystemFontLocator() override {
    if (config_ != nullptr) FcConfigDestroy(config_);
  }
  SystemFontLocator(const SystemFontLocator&) = delete;
  SystemFontLocator& operator=(const SystemFontLocator&) = delete;

  std::optional<FontFile> windows_font(std::string_view file_name, std::span<const char32_t> needed) override {
    const char* windir = std::getenv("WINDIR");
    if (windir == nullptr || *windir == '\0') return std::nullopt;
    FontFile file{std::filesystem::path(windir) / "Fonts" / std::string(file_name), 0, nullptr};
    file.data = read_whole(file.path);
    // Only face 0 is examined, so for a font collection the first face has to hold the glyphs.
    if (!file.data || !has_glyphs(*file.data, 0, needed)) return std::nullopt;
    return file;
  }

  std::optional<FontFile> find_font(std::span<const std::string_view> families, FontWeight weight,
                                    std::span<const char32_t> needed) override {
    if (config_ == nullptr) return std::nullopt;
    for (const std::string_view family : families)
      if (auto found = match(family, weight, needed)) return found;
    return std::nullopt;
  }

 private:
  std::optional<FontFile> match(std::string_view family, FontWeight weight, std::span<const char32_t> needed) {
    const std::string name(family);
    const int wanted = weight == FontWeight::Semibold ? FC_WEIGHT_DEMIBOLD : FC_WEIGHT_REGULAR;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, wanted);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to have been applied to the pattern, the
    // configuration's rules first and the defaults after them.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // This gives the closest installed font, not necessarily the family or weight asked for, so
    // accept has to check the result.
    FcPattern* font = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    if (font == nullptr) return std::nullopt;
    // accept reads strings that belong to the font pattern, so it must finish before the pattern
    // is destroyed; the returned FontFile holds its own copy of the path.
    std::optional<FontFile> found = accept(font, family, wanted, needed);
    FcPatternDestroy(font);
    return found;
  }

  // The matched font, when it is the family asked for, of the weight asked for, with every glyph needed.
  static std::optional<FontFile> accept(FcPattern* font, std::string_view family, int wanted,
                                        std::span<const char32_t> needed) {
    FcChar8* matched_family = nullptr;
    if (!is_generic(family)) {
      if (FcPatternGetString(font, FC_FAMILY, 0, &matched_family) != FcResultMatch) return std::nullopt;
      const std::string asked(family);
      if (strcasecmp(reinterpret_cast<const char*>(matched_family), asked.c_str()) != 0) return std::nullopt;
    }
    // On fontconfig's scale regular is 80, medium 100, semibold 180 and bold 200. The tolerance of
    // 20 therefore lets medium pass for regular and bold for semibold, while regular misses
    // semibold by 100.
    int matched_weight = 0;
    // Fontconfig falls back to the nearest weight; a regular face is no semibold one, nor bold a regular.
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &matched_weight) != FcResultMatch ||
        std::abs(matched_weight - wanted) > 20)
      return std::nullopt;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
    // The result is ignored on purpose of the default: a pattern without an index leaves 0, the
    // first face.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FontFile found{std::filesystem::path(reinterpret_cast<const char*>(file)), index, nullptr};
    found.data = read_whole(found.path);
    if (!found.data || !has_glyphs(*found.data, index, needed)) return std::nullopt;
    return found;
  }

  FcConfig* config_;
};

}  // namespace

std::unique_ptr<FontLocator> make_system_font_locator() { return std::make_unique<SystemFontLocator>(); }

}  // namespace brosk
