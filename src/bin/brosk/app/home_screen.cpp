// The Home screen: the installation's state, what the program does, help, the compact-menu switch, and
// the two settings (language and theme) that apply at once and are stored.
#include <imgui.h>

#include <chrono>

#include "bin/brosk/app/create_app.hpp"
#include "bin/brosk/app/help_page.hpp"
#include "bin/brosk/app/home_rules.hpp"
#include "bin/brosk/app/home_settings.hpp"
#include "bin/brosk/app/home_state.hpp"
#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/animation.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "integration/maker.hpp"
#include "locales/localized.hpp"
#include "locales/preferences.hpp"
#include "platform/desktop/message_box.hpp"

namespace brosk {
namespace {

constexpr const char* archive_glyph = "\uF012";
constexpr const char* lock_glyph = "\uE72E";
constexpr const char* info_glyph = "\uE946";

enum class SwitchChoice { None, On, Off };

// A framed block whose height follows its content: the content is drawn first, the frame behind it.
class Panel {
 public:
  Panel(ImVec2 padding, float rounding) : padding_(padding), rounding_(rounding) {
    list_ = ImGui::GetWindowDrawList();
    splitter_.Split(list_, 2);
    splitter_.SetCurrentChannel(list_, 1);
    start_ = ImGui::GetCursorScreenPos();
    width_ = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos(ImVec2(start_.x + padding.x, start_.y + padding.y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + width_ - 2 * padding.x);
  }
  float inner_width() const { return width_ - 2 * padding_.x; }
  ~Panel() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 end(start_.x + width_, ImGui::GetItemRectMax().y + padding_.y);
    splitter_.SetCurrentChannel(list_, 0);
    list_->AddRectFilled(start_, end, ImGui::GetColorU32(to_draw_color(palette::surface.get())), rounding_);
    list_->AddRect(start_, end, ImGui::GetColorU32(to_draw_color(palette::divider.get())), rounding_, 0, 1.0f);
    splitter_.Merge(list_);
    ImGui::SetCursorScreenPos(ImVec2(start_.x, end.y));
    ImGui::Dummy(ImVec2(width_, 0.0f));
  }

 private:
  ImDrawList* list_;
  ImDrawListSplitter splitter_;  // its own: the cards inside split the list too
  ImVec2 start_;
  float width_ = 0;
  ImVec2 padding_;
  float rounding_;
};

void status_row(const InstallState& install) {
  const float top = ImGui::GetCursorScreenPos().y;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rgba dot = install.installed ? palette::accent_green.get() : palette::dim.get();
  const float row = ImGui::GetFrameHeight();
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + 5.0f, top + row * 0.5f), 4.5f,
                                              ImGui::GetColorU32(to_draw_color(dot)));
  ImGui::Dummy(ImVec2(10.0f, row));
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + (row - 14.0f) * 0.5f));
  text_line(FontFamily::Semibold, 14.0f, palette::strong_text.get(), install_status_text(install));
  ImGui::SetCursorScreenPos(ImVec2(at.x, top + row));
  ImGui::Dummy(ImVec2(0.0f, 0.0f));
}

// The badge, then the title over the detail; `title_color` lets the how-to card use the link colour.
void card(const char* glyph, Rgba color, std::string_view title, Rgba title_color, std::string_view detail) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  icon_badge(at, 30.0f, color, glyph);
  ImGui::Dummy(ImVec2(30.0f, 30.0f));
  ImGui::SameLine(0.0f, 8.0f + 4.0f);
  ImGui::BeginGroup();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 1.0f));
  text_line(FontFamily::Semibold, 13.5f, title_color, title);
  wrapped_text(FontFamily::Proportional, 12.5f, palette::muted_text.get(), detail);
  ImGui::PopStyleVar();
  ImGui::EndGroup();
  add_space(2.0f);
}

// The how-to card: one clickable area whose hover fill reaches 6 × 4 points beyond its content.
bool howto_card(const HomeScreen& home) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  ImDrawListSplitter splitter;
  splitter.Split(list, 2);
  splitter.SetCurrentChannel(list, 1);
  ImGui::BeginGroup();
  const std::string title = std::string(localized("Як користуватися", "How to use")) + " \u2197";
  card(info_glyph, palette::accent_amber.get(), title, palette::accent_blue.get(),
       howto_text(home.win11_state, home.win11_files));
  ImGui::EndGroup();
  const bool hovered = ImGui::IsItemHovered();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  const float fade = animate_bool(ImGui::GetID("##howto"), hovered);
  splitter.SetCurrentChannel(list, 0);
  if (fade > 0.0f) {
    Rgba fill = palette::track.get();
    fill.a = static_cast<std::uint8_t>(fill.a * fade + 0.5f);
    list->AddRectFilled(ImVec2(min.x - 6.0f, min.y - 4.0f), ImVec2(max.x + 6.0f, max.y + 4.0f),
                        ImGui::GetColorU32(to_draw_color(fill)), 8.0f);
  }
  splitter.Merge(list);
  if (!hovered) return false;
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::SetTooltip("%s", localized("Відкрити довідку BROSK", "Open BROSK help"));
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

// A line of text that acts like a link: the pointing hand and its tooltip on hover; true when clicked.
bool link(float size, Rgba color, std::string_view text, const char* tooltip = nullptr) {
  text_line(FontFamily::Proportional, size, color, text);
  if (!ImGui::IsItemHovered()) return false;
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (tooltip != nullptr) ImGui::SetTooltip("%s", tooltip);
  return ImGui::IsMouseClicked(ImGuiMouseButton_Left);
}

SwitchChoice win11_row(const HomeScreen& home) {
  ImGui::Indent(38.0f);
  SwitchChoice choice = SwitchChoice::None;
  if (home.win11_switch) {
    text_line(FontFamily::Proportional, 12.5f, palette::muted_text.get(), localized("Зачекайте…", "Please wait…"));
  } else if (home.win11_state == Win11MenuState::Enabled) {
    if (link(12.5f, palette::muted_text.get(),
             localized("Прибрати з нового меню Windows 11", "Remove from the new Windows 11 menu"),
             localized("Пункт BROSK зникне з короткого меню Windows 11; у «Показати додаткові параметри» він лишиться.",
                       "BROSK will disappear from the short Windows 11 menu; it stays under “Show more options”.")))
      choice = SwitchChoice::Off;
  } else if (link(12.5f, palette::accent_blue.get(),
                  localized("Показувати в новому меню Windows 11", "Show in the new Windows 11 menu"),
                  localized("Реєструє пакет програми. Якщо сертифікат підпису ще не довірений, Windows один раз "
                            "запитає дозвіл адміністратора.",
                            "Registers the app package. If the signing certificate is not trusted yet, Windows asks "
                            "for administrator permission once."))) {
    choice = SwitchChoice::On;
  }
  ImGui::Unindent(38.0f);
  return choice;
}

SwitchChoice info_panel(App& app, HomeScreen& home, const InstallState& install) {
  SwitchChoice choice = SwitchChoice::None;
  Panel panel(ImVec2(16.0f, 12.0f), 10.0f);
  status_row(install);
  add_space(2.0f);
  {
    // Across the panel's content only: the group inside the panel has no right edge of its own.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + panel.inner_width(), at.y + 1.0f),
                                              ImGui::GetColorU32(to_draw_color(palette::divider.get())));
    ImGui::Dummy(ImVec2(panel.inner_width(), 1.0f));
  }
  add_space(4.0f);
  if (!home.confirm_uninstall || home.uninstalled) {
    card(archive_glyph, palette::accent_blue.get(), localized("Архівувати / Розархівувати", "Archive / Extract"),
         palette::strong_text.get(),
         localized("ZIP, 7z, RAR, TAR, ISO та інші; створює звичайний ZIP",
                   "ZIP, 7z, RAR, TAR, ISO and more; creates standard ZIP"));
    card(lock_glyph, palette::accent_red.get(), localized("Зашифрувати + архівувати", "Encrypt + archive"),
         palette::strong_text.get(),
         localized("файл .klna, шифр «Калина» Kalyna-256, ДСТУ 7624:2014",
                   ".klna file, Kalyna-256 cipher, DSTU 7624:2014"));
    if (howto_card(home) && app.desktop) open_help_page(*app.desktop, show_error_box);
    if (win11_row_shown(home.win11_state, home.win11_files, install.installed)) choice = win11_row(home);
  } else {
    wrapped_text(FontFamily::Proportional, ImGui::GetFontSize(), palette::strong_text.get(),
                 localized("Прибрати BROSK з контекстного меню та видалити програму? Ваші архіви залишаться на місці.",
                           "Remove BROSK from the context menu and uninstall the program? Your archives will stay "
                           "where they are."));
  }
  if (home.status_message) {
    add_space(6.0f);
    wrapped_text(FontFamily::Proportional, 13.5f,
                 home.status_ok ? palette::accent_green.get() : palette::accent_red.get(), *home.status_message);
  }
  return choice;
}

void settings_row(App& app) {
  const float top = ImGui::GetCursorPosY();
  const float label_top = top + (ImGui::GetFrameHeight() - 12.5f) * 0.5f;
  ImGui::SetCursorPosY(label_top);
  text_line(FontFamily::Proportional, 12.5f, palette::muted_text.get(), localized("Мова", "Language"));
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  ImGui::SetNextItemWidth(130.0f);
  const UiLanguage current = interface_language();
  if (ImGui::BeginCombo("##language", language_own_name(current))) {
    for (UiLanguage language : all_languages)
      if (ImGui::Selectable(language_own_name(language), language == current)) choose_language(language);
    ImGui::EndCombo();
  }
  ImGui::SameLine(0.0f, 8.0f + 14.0f);
  ImGui::SetCursorPosY(label_top);
  text_line(FontFamily::Proportional, 12.5f, palette::muted_text.get(), localized("Тема", "Theme"));
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  ImGui::SetNextItemWidth(130.0f);
  const int shown = shown_theme_entry(read_pref_string("Theme"));
  if (ImGui::BeginCombo("##theme", theme_entry_caption(shown))) {
    for (int entry = 0; entry < theme_entries; ++entry)
      if (ImGui::Selectable(theme_entry_caption(entry), entry == shown) && entry != shown) choose_theme(app, entry);
    ImGui::EndCombo();
  }
}

void about_row(App& app) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(4.0f, ImGui::GetStyle().ItemSpacing.y));
  std::string_view domain = maker_web_address;
  if (const auto scheme = domain.find("://"); scheme != std::string_view::npos) domain.remove_prefix(scheme + 3);
  domain = domain.substr(0, domain.find('/'));
  text_line(FontFamily::Proportional, 12.0f, palette::dim.get(), localized("Розробка:", "Developer:"));
  ImGui::SameLine();
  const bool site = link(12.0f, palette::accent_blue.get(), domain);
  ImGui::SameLine();
  text_line(FontFamily::Proportional, 12.0f, palette::dim.get(), "·");
  ImGui::SameLine();
  text_line(FontFamily::Proportional, 12.0f, palette::muted_text.get(),
            interface_language() == UiLanguage::Uk ? author_name_uk : author_name);
  ImGui::SameLine();
  text_line(FontFamily::Proportional, 12.0f, palette::dim.get(), "·");
  ImGui::SameLine();
  const bool mail = link(12.0f, palette::accent_blue.get(), contact_email);
  ImGui::PopStyleVar();
  if (!app.desktop) return;
  // The default handler's failure leaves the window as it was.
  if (site) (void)app.desktop->open(std::string(maker_web_address));
  if (mail) (void)app.desktop->open("mailto:" + std::string(contact_email));
}

void take_switch_outcome(App& app, HomeScreen& home) {
  if (!home.win11_switch) return;
  auto outcome = home.win11_switch->poll();
  if (!outcome) return;
  const bool enabled = home.win11_switch->enables();
  home.win11_switch.reset();
  if (app.integration != nullptr) std::tie(home.win11_state, home.win11_files) = win11_menu_state(*app.integration);
  const HomeStatus status =
      win11_switch_status(enabled, *outcome ? std::nullopt : std::optional<std::string>(outcome->error()));
  home.status_message = status.text;
  home.status_ok = status.ok;
}

}  // namespace

void draw_home_screen(App& app) {
  auto* home = std::get_if<HomeScreen>(&app.screen);
  if (home == nullptr) return;
  take_switch_outcome(app, *home);
  const InstallState install = read_install_state();
  const SwitchChoice choice = info_panel(app, *home, install);
  // The help page's error box or a language change may have run; the screen is still Home.
  add_space(8.0f);
  settings_row(app);
  add_space(2.0f);
  about_row(app);
  if (choice != SwitchChoice::None) {
    const bool enable = choice == SwitchChoice::On;
    RedrawHandle redraw = app.redraw;
    auto started = Win11MenuSwitch::start(enable, [redraw]() mutable { redraw.request(); });
    // Without a thread the switch cannot run at all: an internal fault.
    if (!started) std::abort();
    home->win11_switch = std::move(*started);
    home->win11_switch_enables = enable;
    home->status_message.reset();
  }
  if (home->win11_switch) app.redraw.request_after(std::chrono::milliseconds(200));
}

}  // namespace brosk
