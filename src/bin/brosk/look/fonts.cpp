/*
 * Builds the font atlas of a toolkit context and finds fonts in it by family and size.
 * install_fonts takes the plan from plan_fonts, adds one merged font per entry of the baked table,
 * builds the atlas and then remaps the icons. What the atlas borrows lives in a FontStore hung on
 * the context's UserData, so each context has its own, and release_fonts takes both down together.
 */
#include "bin/brosk/look/fonts.hpp"

#include <imgui.h>
#include <imgui_freetype.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bin/brosk/look/font_plan.hpp"

namespace brosk {
namespace {

// Each entry costs a separate font in the atlas. A size missing here still draws, since find_font
// falls back to the nearest one of the family.
constexpr BakedFont baked[] = {
    {FontFamily::Proportional, 12.0f}, {FontFamily::Proportional, 12.5f}, {FontFamily::Proportional, 13.0f},
    {FontFamily::Proportional, 13.5f}, {FontFamily::Proportional, 14.0f}, {FontFamily::Proportional, 14.5f},
    {FontFamily::Proportional, 15.0f}, {FontFamily::Proportional, 15.5f}, {FontFamily::Semibold, 13.0f},
    {FontFamily::Semibold, 13.5f},     {FontFamily::Semibold, 14.0f},     {FontFamily::Semibold, 14.5f},
    {FontFamily::Semibold, 15.5f},     {FontFamily::Semibold, 18.0f},     {FontFamily::Semibold, 19.0f},
    {FontFamily::Semibold, 20.0f},     {FontFamily::Semibold, 30.0f},     {FontFamily::Icons, 13.0f},
    {FontFamily::Icons, 14.0f},        {FontFamily::Icons, 15.0f},        {FontFamily::Icons, 16.0f},
    {FontFamily::Icons, 20.0f},        {FontFamily::Icons, 21.0f},
};

// Latin with Latin-1 and Extended-A, the modifier apostrophe, Cyrillic, general punctuation, the euro and numero signs, arrows and
// the replacement character.
constexpr ImWchar text_ranges[] = {0x0020, 0x017F, 0x02BC, 0x02BC, 0x0400, 0x04FF, 0x2010, 0x205E, 0x20AC, 0x20AC,
                                   0x2116, 0x2116, 0x2190, 0x21FF, 0xFFFD, 0xFFFD, 0};

// Owned through the UserData pointer of the context and deleted by release_fonts. It has to
// outlive the atlas contents, which point into it.
struct FontStore {
  std::vector<std::pair<BakedFont, ImFont*>> fonts;
  bool icons = false;
  // The atlas keeps only a pointer to these ranges, so they are stored here and filled completely
  // before the first font is added.
  std::vector<ImWchar> icon_ranges;
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> data;  // the atlas borrows these bytes
};

// GetIO works on the current context, so the context is switched for the read and put back.
// UserData must be null or a FontStore, as the cast cannot check it.
FontStore* store_of(ImGuiContext* context) {
  if (context == nullptr) return nullptr;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  auto* store = static_cast<FontStore*>(ImGui::GetIO().UserData);
  ImGui::SetCurrentContext(previous);
  return store;
}

ImFont* add_family(ImFontAtlas& atlas, const std::vector<FontSource>& members, float size,
                   const ImWchar* first_ranges, FontStore& store) {
  ImFont* font = nullptr;
  for (std::size_t i = 0; i < members.size(); ++i) {
    ImFontConfig config;
    config.SizePixels = size;
    // Every member after the first adds its glyphs to the first one's font; a glyph already
    // present is kept, which gives the plan its priority order.
    config.MergeMode = i > 0;
    // The bytes belong to the shared pointers in the store, so the atlas must not free them.
    config.FontDataOwnedByAtlas = false;
    const ImWchar* ranges = i == 0 ? first_ranges : text_ranges;
    ImFont* added = nullptr;
    if (!members[i].file) {
      // AddFontDefault has no parameter for ranges and reads them from the config.
      config.GlyphRanges = ranges;
      added = atlas.AddFontDefault(&config);
    } else {
      const FontFile& file = *members[i].file;
      config.FontNo = file.face_index;
      store.data.push_back(file.data);
      added = atlas.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(file.data->data()),
                                         static_cast<int>(file.data->size()), size, &config, ranges);
    }
    if (i == 0) font = added;
  }
  return font;
}

}  // namespace

std::span<const BakedFont> baked_fonts() { return baked; }

void install_fonts(ImGuiContext* context, FontLocator& locator) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  // A second install first drops the earlier store and the atlas contents borrowing from it,
  // before UserData is overwritten.
  release_fonts(context);
  auto* store = new FontStore;
  io.UserData = store;

  const FontPlan plan = plan_fonts(locator);
  store->icons = plan.icon_font_loaded;
  // The icon font is loaded only for its pictures; the rest of that family is the text faces.
  if (plan.icon_font_loaded) {
    for (const char32_t point : screen_icon_code_points()) {
      // The range must name the code point the font file really has: 0xE73E mapped to 0xF00C asks
      // for 0xF00C. It is pushed twice because a range is a pair of first and last.
      char32_t source = point;
      for (const auto& [screen, font_point] : plan.icon_remap)
        if (screen == point) source = font_point;
      store->icon_ranges.push_back(static_cast<ImWchar>(source));
      store->icon_ranges.push_back(static_cast<ImWchar>(source));
    }
  }
  // A zero ends the list for the toolkit.
  store->icon_ranges.push_back(0);

  ImFontAtlas& atlas = *io.Fonts;
  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
  for (const BakedFont& wanted : baked) {
    const std::vector<FontSource>& members = wanted.family == FontFamily::Proportional ? plan.proportional
                                             : wanted.family == FontFamily::Semibold   ? plan.semibold
                                                                                       : plan.icons;
    // Without an icon font the icons family begins with a text face, so it takes the text ranges.
    const ImWchar* first = wanted.family == FontFamily::Icons && plan.icon_font_loaded ? store->icon_ranges.data()
                                                                                        : text_ranges;
    store->fonts.emplace_back(wanted, add_family(atlas, members, wanted.size, first, *store));
  }
  atlas.Build();
  // Remapping needs the lookup tables made by Build, so it comes after it. The screens can then go
  // on asking for their own code points.
  for (auto& [key, font] : store->fonts) {
    if (key.family != FontFamily::Icons) continue;
    for (const auto& [screen, font_point] : plan.icon_remap)
      font->AddRemapChar(static_cast<ImWchar>(screen), static_cast<ImWchar>(font_point));
  }
  // find_font looks in the current context, so this has to happen before the previous one is
  // restored.
  if (ImFont* body = find_font(FontFamily::Proportional, text_size::body)) io.FontDefault = body;
  ImGui::SetCurrentContext(previous);
}

// Does nothing for a null context or one without a store, so a repeated call is harmless. The
// atlas is cleared before the store is deleted, because its fonts point into the store's bytes;
// FontDefault is reset as it points to one of those fonts.
void release_fonts(ImGuiContext* context) {
  FontStore* store = store_of(context);
  if (store == nullptr) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().UserData = nullptr;
  ImGui::GetIO().FontDefault = nullptr;
  ImGui::GetIO().Fonts->Clear();
  ImGui::SetCurrentContext(previous);
  delete store;
}

// Picks the nearest size of the family: Semibold 17 gets 18, which is 1 away, rather than 15.5. On
// a tie the earlier entry of the table wins, so Proportional 12.25 gets 12. The result is null
// when the current context has no store.
ImFont* find_font(FontFamily family, float size) {
  FontStore* store = store_of(ImGui::GetCurrentContext());
  if (store == nullptr) return nullptr;
  ImFont* best = nullptr;
  float best_distance = 0.0f;
  for (const auto& [key, font] : store->fonts) {
    if (key.family != family) continue;
    const float distance = std::fabs(key.size - size);
    if (best == nullptr || distance < best_distance) {
      best = font;
      best_distance = distance;
    }
  }
  return best;
}

// Tells whether the plan found a real icon font; find_font gives a font for the icons family even
// when it did not, so a non-null pointer there proves nothing.
bool icon_font_loaded() {
  FontStore* store = store_of(ImGui::GetCurrentContext());
  return store != nullptr && store->icons;
}

}  // namespace brosk
