#include "bin/brosk/look/font_plan.hpp"

#include <array>
#include <string_view>

namespace brosk {
namespace {

// Glyphs every text face must have: Latin, Cyrillic, and the punctuation the texts use.
constexpr std::array<char32_t, 8> text_glyphs = {U'A', U'ą', U'é', U'Ж', U'ї', U'«', U'—', U'…'};
// Glyphs the text faces may lack and the fallback face supplies.
constexpr std::array<char32_t, 3> fallback_glyphs = {U'→', U'↗', U'\uFFFD'};

constexpr std::array<std::string_view, 2> text_families = {"Open Sans", "sans-serif"};
constexpr std::array<std::string_view, 2> fallback_families = {"DejaVu Sans", "sans-serif"};
constexpr std::array<std::string_view, 1> icon_families = {"FontAwesome"};

// The screens' icon code points and the installed icon font's code points for the same pictures.
constexpr std::array<GlyphRemap, 13> icon_map = {{
    {0xE73E, 0xF00C},  // check mark
    {0xE7BA, 0xF071},  // warning sign
    {0xE711, 0xF00D},  // cross
    {0xE946, 0xF05A},  // information mark
    {0xE72E, 0xF023},  // padlock
    {0xE785, 0xF09C},  // open padlock
    {0xE710, 0xF067},  // plus sign
    {0xF012, 0xF1C6},  // zipped folder
    {0xE838, 0xF07C},  // open folder
    {0xED1A, 0xF070},  // hidden (eye struck through)
    {0xE890, 0xF06E},  // shown (eye)
    {0xE896, 0xF019},  // download
    {0xE74D, 0xF1F8},  // delete
}};

std::vector<char32_t> firsts() {
  std::vector<char32_t> points;
  for (const auto& [screen, font] : icon_map) points.push_back(screen);
  return points;
}

std::vector<char32_t> seconds() {
  std::vector<char32_t> points;
  for (const auto& [screen, font] : icon_map) points.push_back(font);
  return points;
}

void add(std::vector<FontSource>& family, const char* name, std::optional<FontFile> file) {
  if (file) family.push_back({name, std::move(file)});
}

}  // namespace

const std::vector<char32_t>& screen_icon_code_points() {
  static const std::vector<char32_t> points = firsts();
  return points;
}

FontPlan plan_fonts(FontLocator& locator) {
  FontPlan plan;
  std::vector<FontSource> proportional;
  if (auto segoe = locator.windows_font("segoeui.ttf", {})) {
    add(proportional, "segoe", std::move(segoe));
  } else {
    add(proportional, "text", locator.find_font(text_families, FontWeight::Regular, text_glyphs));
    add(proportional, "text-fallback", locator.find_font(fallback_families, FontWeight::Regular, fallback_glyphs));
  }
  proportional.push_back({"toolkit", std::nullopt});
  plan.proportional = proportional;

  std::optional<FontFile> semibold = locator.windows_font("seguisb.ttf", {});
  const char* semibold_name = "segoe-sb";
  if (!semibold) {
    semibold = locator.find_font(text_families, FontWeight::Semibold, text_glyphs);
    semibold_name = "text-semibold";
  }
  add(plan.semibold, semibold_name, std::move(semibold));
  plan.semibold.insert(plan.semibold.end(), proportional.begin(), proportional.end());

  const std::vector<char32_t>& screen_points = screen_icon_code_points();
  std::optional<FontFile> icons = locator.windows_font("SegoeIcons.ttf", screen_points);
  if (!icons) icons = locator.windows_font("segmdl2.ttf", screen_points);
  if (!icons) {
    static const std::vector<char32_t> font_points = seconds();
    icons = locator.find_font(icon_families, FontWeight::Regular, font_points);
    if (icons) plan.icon_remap.assign(icon_map.begin(), icon_map.end());
  }
  plan.icon_font_loaded = icons.has_value();
  add(plan.icons, "icons", std::move(icons));
  plan.icons.insert(plan.icons.end(), proportional.begin(), proportional.end());
  return plan;
}

}  // namespace brosk
