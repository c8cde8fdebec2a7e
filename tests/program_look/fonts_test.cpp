/*
 * Checks which fonts are chosen and whether the real ones can draw what the window shows. The
 * FontPlan tests give plan_fonts a FakeLocator with invented paths, so the order and the fallbacks
 * of each family are tested without opening a font file. The InstalledFonts tests use the system's
 * locator and an ImGui context instead, install the fonts and look up glyphs in them. Where the
 * desktop lacks a needed font they are skipped, or fail if the tools are required.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include <map>
#include <set>

#include "bin/brosk/look/font_plan.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "core/utf8.hpp"
#include "locales/translation_tables.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

// A locator over made-up files: the Windows fonts it has, and the installed families by weight.
class FakeLocator final : public FontLocator {
 public:
  // File names exactly as plan_fonts asks for them. A name not in the set is a font the user does
  // not have.
  std::set<std::string> windows;
  std::map<std::pair<std::string, FontWeight>, std::string> installed;
  // Only windows_font adds to this list; lookups through find_font leave no trace in it.
  std::vector<std::string> asked;

  // The code points to be covered are ignored, so a font that is present counts as having every
  // glyph.
  std::optional<FontFile> windows_font(std::string_view name, std::span<const char32_t>) override {
    asked.push_back("windows " + std::string(name));
    if (!windows.count(std::string(name))) return std::nullopt;
    return FontFile{std::filesystem::path("/win/Fonts") / name, 0, nullptr};
  }
  // The order of the families is the order of preference, and the weight must match exactly. An
  // entry for Open Sans in Regular does not answer a request for Semibold.
  std::optional<FontFile> find_font(std::span<const std::string_view> families, FontWeight weight,
                                    std::span<const char32_t>) override {
    for (std::string_view family : families) {
      auto found = installed.find({std::string(family), weight});
      if (found != installed.end()) return FontFile{found->second, 0, nullptr};
    }
    return std::nullopt;
  }
};

struct Member {
  std::string name;
  std::string file;  // "" for the toolkit's font
  bool operator==(const Member&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as Member. Without it a failed comparison would print raw bytes.
void PrintTo(const Member& m, std::ostream* out) { *out << m.name << ":" << m.file; }

// Reduces a family to names and paths, so that a whole list, order included, can be compared at
// once.
std::vector<Member> members(const std::vector<FontSource>& family) {
  std::vector<Member> out;
  for (const FontSource& source : family) out.push_back({source.name, source.file ? source.file->path.string() : ""});
  return out;
}

TEST(FontPlan, WindowsFontsWhenTheUserHasThem) {
  FakeLocator locator;
  locator.windows = {"segoeui.ttf", "seguisb.ttf", "SegoeIcons.ttf", "segmdl2.ttf"};
  // This font is installed but must not appear in the plan, since the Windows text font was found.
  locator.installed[{"Open Sans", FontWeight::Regular}] = "/usr/OpenSans.ttf";
  const FontPlan plan = plan_fonts(locator);
  const std::vector<Member> proportional = {{"segoe", "/win/Fonts/segoeui.ttf"}, {"toolkit", ""}};
  EXPECT_EQ(members(plan.proportional), proportional);
  // Semibold and icons each put their own font in front of the whole proportional list, so a
  // character missing from the first font can still come from a text font.
  EXPECT_EQ(members(plan.semibold), (std::vector<Member>{{"segoe-sb", "/win/Fonts/seguisb.ttf"}, proportional[0], proportional[1]}));
  EXPECT_EQ(members(plan.icons), (std::vector<Member>{{"icons", "/win/Fonts/SegoeIcons.ttf"}, proportional[0], proportional[1]}));
  EXPECT_TRUE(plan.icon_font_loaded);
  EXPECT_TRUE(plan.icon_remap.empty());
}

TEST(FontPlan, OlderIconFontStandsInForTheNewer) {
  FakeLocator locator;
  locator.windows = {"segoeui.ttf", "segmdl2.ttf"};
  const FontPlan plan = plan_fonts(locator);
  // The member keeps the name "icons" whichever file supplies it; only the path tells the two
  // fonts apart.
  EXPECT_EQ(members(plan.icons).front(), (Member{"icons", "/win/Fonts/segmdl2.ttf"}));
  EXPECT_TRUE(plan.icon_font_loaded);
  // seguisb.ttf missing and nothing installed: semibold text falls back to the proportional list.
  EXPECT_EQ(members(plan.semibold), members(plan.proportional));
}

TEST(FontPlan, DesktopFontsWithTheIconFontRemapped) {
  FakeLocator locator;
  // No Windows names are set in this test, so each of those requests fails and the plan has to use
  // the installed families.
  locator.installed[{"Open Sans", FontWeight::Regular}] = "/usr/OpenSans-Regular.ttf";
  locator.installed[{"Open Sans", FontWeight::Semibold}] = "/usr/OpenSans-Semibold.ttf";
  locator.installed[{"DejaVu Sans", FontWeight::Regular}] = "/usr/DejaVuSans.ttf";
  locator.installed[{"FontAwesome", FontWeight::Regular}] = "/usr/FontAwesome.otf";
  const FontPlan plan = plan_fonts(locator);
  const std::vector<Member> proportional = {
      {"text", "/usr/OpenSans-Regular.ttf"}, {"text-fallback", "/usr/DejaVuSans.ttf"}, {"toolkit", ""}};
  EXPECT_EQ(members(plan.proportional), proportional);
  EXPECT_EQ(members(plan.semibold).front(), (Member{"text-semibold", "/usr/OpenSans-Semibold.ttf"}));
  // Four members: the semibold font itself, then the three of the proportional list.
  EXPECT_EQ(members(plan.semibold).size(), 4u);
  EXPECT_EQ(members(plan.icons).front(), (Member{"icons", "/usr/FontAwesome.otf"}));
  EXPECT_TRUE(plan.icon_font_loaded);
  // Every icon the screens draw has its picture in the installed font.
  std::set<char32_t> remapped;
  // Each pair leads from the code point a screen uses to the one in the installed font. Only the
  // screen side is collected, to find icons that have no entry.
  for (const auto& [screen, font] : plan.icon_remap) remapped.insert(screen);
  for (const char32_t point : screen_icon_code_points()) EXPECT_TRUE(remapped.count(point)) << std::hex << static_cast<unsigned>(point);
  // The Windows names are asked first, in order.
  EXPECT_EQ(std::vector<std::string>(locator.asked.begin(), locator.asked.begin() + 4),
            (std::vector<std::string>{"windows segoeui.ttf", "windows seguisb.ttf", "windows SegoeIcons.ttf",
                                      "windows segmdl2.ttf"}));
}

TEST(FontPlan, NothingFoundStillRendersText) {
  FakeLocator locator;
  const FontPlan plan = plan_fonts(locator);
  // The toolkit's font closes each family, so even with no font file found no list is empty.
  const std::vector<Member> toolkit = {{"toolkit", ""}};
  EXPECT_EQ(members(plan.proportional), toolkit);
  EXPECT_EQ(members(plan.semibold), toolkit);
  EXPECT_EQ(members(plan.icons), toolkit);
  EXPECT_FALSE(plan.icon_font_loaded);
}

class InstalledFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    locator_ = make_system_font_locator();
    install_fonts(context_, *locator_);
    // ImGui works on one current context, and the font lookups in the tests rely on it being this
    // one.
    ImGui::SetCurrentContext(context_);
  }
  void TearDown() override {
    // The fonts are released through the context, so this must come before the context is
    // destroyed.
    release_fonts(context_);
    ImGui::DestroyContext(context_);
  }
  ImGuiContext* context_ = nullptr;
  std::unique_ptr<FontLocator> locator_;
};

// Every character of every interface text, and the letters of the seven languages, has a glyph in the
// text families: no text of the window shows a missing-glyph box.
TEST_F(InstalledFonts, EveryInterfaceTextHasItsGlyphs) {
  const FontPlan plan = plan_fonts(*locator_);
  // A complete desktop list has three members: the text font, its fallback and the toolkit's font.
  // With fewer, missing glyphs would tell of the machine, not of the program.
  if (plan.proportional.size() < 3) {
    if (test::tools_required()) FAIL() << "the desktop's text fonts are not installed";
    GTEST_SKIP() << "the desktop's text fonts are not installed (scripts/setup installs them)";
  }
  std::string texts =
      "АБВГҐДЕЄЖЗИІЇЙКЛМНОПРСТУФХЦЧШЩЬЮЯабвгґдеєжзиіїйклмнопрстуфхцчшщьюя'ʼ«»—–…→↗·“”„’"
      "ĄĆĘŁŃÓŚŹŻąćęłńóśźżàâæçéèêëîïôœùûüÿÀÂÆÇÉÈÊËÎÏÔŒÙÛÜŸäöüßÄÖÜáíñóú¿¡ìò\uFFFD";
  // Each row adds its English source text as well as the translation. Repeated texts do no harm,
  // because missing characters are gathered in a set and reported once per family.
  for (const UiLanguage language : {UiLanguage::De, UiLanguage::Fr, UiLanguage::It, UiLanguage::Es, UiLanguage::Pl})
    for (const TranslationRow& row : translation_table(language)) {
      texts += row.english;
      texts += row.text;
    }
  for (const FontFamily family : {FontFamily::Proportional, FontFamily::Semibold}) {
    ImFont* font = find_font(family, 14.5f);
    ASSERT_NE(font, nullptr);
    std::set<char32_t> missing;
    // The view shrinks by the length of each decoded character, so the loop relies on decode_utf8
    // consuming at least one byte per step.
    for (std::string_view rest = texts; !rest.empty();) {
      const Utf8Step step = decode_utf8(rest);
      rest.remove_prefix(step.length);
      // Control characters such as line breaks lie below 0x20 and need no glyph. The NoFallback
      // lookup matters: FindGlyph would return the fallback glyph and hide the gap.
      if (step.code_point >= 0x20 && font->FindGlyphNoFallback(static_cast<ImWchar>(step.code_point)) == nullptr)
        missing.insert(step.code_point);
    }
    for (const char32_t c : missing) ADD_FAILURE() << "no glyph for U+" << std::hex << std::uppercase << unsigned(c);
  }
}

TEST_F(InstalledFonts, EverySizeTheScreensUseIsBakedAndIconsDrawTheirGlyphs) {
  for (const BakedFont& baked : baked_fonts()) {
    ImFont* font = find_font(baked.family, baked.size);
    ASSERT_NE(font, nullptr);
    // Comparing the font's own size catches a lookup that answered with a neighbouring size
    // instead of the one asked for.
    EXPECT_EQ(font->FontSize, baked.size);
  }
  // This check comes after the sizes, so they are tested even on a machine without an icon font.
  if (!icon_font_loaded()) {
    if (test::tools_required()) FAIL() << "no icon font is installed";
    GTEST_SKIP() << "no icon font is installed (scripts/setup installs one)";
  }
  ImFont* icons = find_font(FontFamily::Icons, 16.0f);
  for (const char32_t point : screen_icon_code_points())
    EXPECT_NE(icons->FindGlyphNoFallback(static_cast<ImWchar>(point)), nullptr) << std::hex << static_cast<unsigned>(point);
  // The icons family still writes text.
  EXPECT_NE(icons->FindGlyphNoFallback(u'Ж'), nullptr);
}

}  // namespace
}  // namespace brosk
