/*
 * Draws the picture, title and subtitle above the current screen. The type held in app.screen
 * decides the variant: the home screen has the logo and the version, the form has a badge that
 * follows its encryption settings, and the others use the title's glyph and colour. Nothing is
 * kept between frames, so a changed setting shows the next time the header is drawn.
 */
#include <imgui.h>

#include <cmath>
#include <string>

#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/version.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

constexpr float picture = 46.0f;

void draw_picture(App& app) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  if (std::holds_alternative<HomeScreen>(app.screen) && app.logo) {
    // The logo is square; a scale that is not finite counts as 1.
    ImGui::Image(*app.logo, ImVec2(picture, picture));
    return;
  }
  Rgba color = app.title.accent;
  std::string_view glyph = app.title.glyph;
  // The form overrides the title's look: the glyph depends on encryption alone, while red needs
  // both encryption and the Kalyna method.
  if (const auto* form = std::get_if<FormScreen>(&app.screen)) {
    glyph = form->encrypt ? "\uE72E" : "\uE710";
    color = form->encrypt && form->method == EncryptionMethod::Kalyna ? palette::accent_red.get()
                                                                      : palette::accent_blue.get();
  }
  icon_badge(at, picture, color, glyph);
  ImGui::Dummy(ImVec2(picture, picture));
}

std::string subtitle(const App& app) {
  if (std::holds_alternative<HomeScreen>(app.screen)) {
    std::string text = localized("ZIP-архіватор із шифруванням «Калина» · версія {}",
                                 "ZIP archiver with Kalyna encryption · version {}");
    // The search resumes behind the inserted version, so braces inside the version itself are not
    // replaced again.
    for (auto at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + program_version.size()))
      text.replace(at, 2, program_version);
    return text;
  }
  if (!app.request) return {};
  return items_subtitle(request_items(*app.request));
}

}  // namespace

void draw_header(App& app) {
  const bool home = std::holds_alternative<HomeScreen>(app.screen);
  // The outer group makes picture and text one item, so what follows starts below the taller of
  // them.
  ImGui::BeginGroup();
  draw_picture(app);
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::BeginGroup();
  add_space(1.0f);
  text_line(FontFamily::Semibold, 19.0f, palette::strong_text.get(), home ? "BROSK" : app.title.text);
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - 4.0f);
  ellipsis_line(FontFamily::Proportional, 13.0f, palette::muted_text.get(), subtitle(app),
                ImGui::GetContentRegionAvail().x);
  ImGui::EndGroup();
  ImGui::EndGroup();
}

}  // namespace brosk
