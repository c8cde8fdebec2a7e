// The Add form: the archive's name, its volumes, its encryption and password, and Enter to create it.
#include <imgui.h>
#include <imgui_internal.h>

#include "actions/archive_names.hpp"
#include "bin/brosk/app/form_rules.hpp"
#include "bin/brosk/app/job_start.hpp"
#include "bin/brosk/app/key_log.hpp"
#include "bin/brosk/app/password_rules.hpp"
#include "bin/brosk/app/screen_text.hpp"
#include "bin/brosk/app/screens.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/look/palette.hpp"
#include "bin/brosk/widgets/animation.hpp"
#include "bin/brosk/widgets/widgets.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

// The tick lies on the accent fill instead of the panel, so it has a colour pair of its own, which
// draw_encrypt_check resolves through ColorPair when it draws.
constexpr Rgba check_mark_light = rgb(255, 255, 255);
constexpr Rgba check_mark_dark = rgb(14, 18, 25);

// GetColorU32 also applies the style's current alpha, so shapes drawn by hand fade together with
// the toolkit's own widgets.
ImU32 color_of(Rgba color) { return ImGui::GetColorU32(to_draw_color(color)); }

void small_label(Rgba color, std::string_view text) { text_line(FontFamily::Proportional, 12.0f, color, text); }

// Losing focus alone does not start the job, since Tab or a click elsewhere does that too. Focus
// lost in a frame where Enter was pressed counts as a request, and entered tells draw_form_screen
// which field to give the focus back to if nothing starts.
void draw_name_row(FormScreen& form, float width, bool enter_pressed, bool& start_requested, FormField& entered) {
  // The 56 pixels left free at the right hold the extension drawn after the field.
  const FieldLook look{width - 56.0f, 36.0f, 15.0f, ImVec2(10.0f, 8.0f)};
  const bool refocus = form.refocus == FormField::Name;
  // The request is cleared before the field is drawn, so it takes the focus for one frame. Left
  // set, it would pull the focus back on each frame and the user could not leave the field.
  if (refocus) form.refocus = FormField::Unset;
  const FieldResult name = text_field("##archive_name", form.archive_name, look, form.focus_name || refocus);
  form.focus_name = false;
  if (name.lost_focus && enter_pressed) {
    start_requested = true;
    entered = FormField::Name;
  }
  ImGui::SameLine();
  const float top = ImGui::GetCursorPosY();
  // Centres the 14 pixel text on the 36 pixel field: (36 - 14) / 2 puts it 11 pixels below the
  // row's top.
  ImGui::SetCursorPosY(top + (36.0f - 14.0f) * 0.5f);
  text_line(FontFamily::Semibold, 14.0f, palette::muted_text.get(), form_extension(form));
}

void draw_volume_row(FormScreen& form) {
  ImGui::SetNextItemWidth(250.0f);
  if (ImGui::BeginCombo("##volume", volume_choice_caption(form.volume))) {
    // One value gives the caption, is compared with the current choice and is stored on a click,
    // so a list line cannot show one volume size and set another.
    auto entry = [&](const VolumeChoice& choice) {
      if (ImGui::Selectable(volume_choice_caption(choice), form.volume == choice)) form.volume = choice;
    };
    entry({VolumeChoice::Kind::SingleFile, 0});
    // Preset indexes run from 0 to 4, and volume_choice_caption must have a caption for each of
    // them.
    for (std::uint64_t i = 0; i < 5; ++i) entry({VolumeChoice::Kind::Preset, i});
    entry({VolumeChoice::Kind::Custom, 0});
    ImGui::EndCombo();
  }
  // The size and unit are drawn for a custom volume alone. Their values stay in the form when
  // another choice is made, so returning to Custom shows them again.
  if (form.volume.kind != VolumeChoice::Kind::Custom) return;
  ImGui::SameLine();
  const float top = ImGui::GetCursorPosY();
  text_field("##custom_size", form.custom_size, {80.0f, 30.0f, 14.5f, ImVec2(8.0f, 6.0f)}, false, "650");
  ImGui::SameLine();
  ImGui::SetCursorPosY(top);
  ImGui::SetNextItemWidth(60.0f);
  const char* mb = localized("МБ", "MB");
  const char* gb = localized("ГБ", "GB");
  // The unit is a flag beside the typed text, and switching it does not convert the number: 650 MB
  // becomes 650 GB.
  if (ImGui::BeginCombo("##unit", form.size_in_gb ? gb : mb)) {
    if (ImGui::Selectable(mb, !form.size_in_gb)) form.size_in_gb = false;
    if (ImGui::Selectable(gb, form.size_in_gb)) form.size_in_gb = true;
    ImGui::EndCombo();
  }
}

// The check box "Encrypt archive", drawn by the form itself.
void draw_encrypt_check(bool& encrypt, Rgba accent) {
  const char* label = localized("Шифрувати архів", "Encrypt archive");
  const ImVec2 label_size = measure_text(FontFamily::Semibold, 14.0f, label);
  // The id comes from a fixed string and not from the translated label, so it is the same in both
  // languages.
  const ImGuiID id = ImGui::GetID("##encrypt");
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The clickable area covers the label as well: a 20 pixel square, a 10 pixel gap, then the text.
  // A label 100 pixels wide gives an area of 130 by 24.
  const ImRect box(at, ImVec2(at.x + label_size.x + 30.0f, at.y + 24.0f));
  ImGui::ItemSize(box);
  // ItemSize has already reserved the room, so the layout stays the same when the item is clipped
  // and neither drawn nor clickable.
  if (!ImGui::ItemAdd(box, id)) return;
  bool hovered = false, held = false;
  // The value flips before the animation is asked for, so the fade towards the new state begins in
  // the frame of the click.
  if (ImGui::ButtonBehavior(box, id, &hovered, &held)) encrypt = !encrypt;
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const float on = animate_bool(id, encrypt);
  // The next id serves as a second animation key, which keeps the hover fade apart from the
  // checked fade.
  const float hover = animate_bool(id + 1, hovered);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 min(box.Min.x, box.GetCenter().y - 10.0f), max(box.Min.x + 20.0f, box.GetCenter().y + 10.0f);
  // Hover tints the unchecked colour first and the accent is blended over the result, so at on = 1
  // hovering no longer changes the fill. The border below follows the same rule.
  list->AddRectFilled(min, max,
                      color_of(lerp_color(lerp_color(palette::track.get(), palette::hover_track.get(), hover), accent, on)),
                      5.0f);
  list->AddRect(min, max,
                color_of(lerp_color(lerp_color(palette::divider.get(), palette::dim.get(), hover), accent, on)), 5.0f, 0,
                1.0f);
  if (on > 0.01f) {
    const float cx = (min.x + max.x) * 0.5f, cy = (min.y + max.y) * 0.5f;
    // Offsets are from the centre of the square. With its corner at (0, 0) the centre is (10, 10),
    // and the tick runs from (5, 10.5) through (8.5, 14) to (15.5, 6).
    const ImVec2 points[] = {{cx - 5.0f, cy + 0.5f}, {cx - 1.5f, cy + 4.0f}, {cx + 5.5f, cy - 4.0f}};
    const Rgba mark = scaled(ColorPair{check_mark_light, check_mark_dark}.get(), on);
    list->AddPolyline(points, 3, color_of(mark), 0, 2.2f);
  }
  // An item built on ButtonBehavior gets no keyboard focus frame by itself, so a ring is drawn 3
  // pixels outside the square when navigation rests on it.
  if (GImGui->NavId == id && !GImGui->NavDisableHighlight)
    list->AddRect(ImVec2(min.x - 3.0f, min.y - 3.0f), ImVec2(max.x + 3.0f, max.y + 3.0f),
                  color_of(palette::accent_blue.get()), 7.0f, 0, 1.5f);
  ImFont* font = find_font(FontFamily::Semibold, 14.0f);
  // Without the semibold font the current one is used at the same size, so the label still
  // appears.
  list->AddText(font != nullptr ? font : ImGui::GetFont(), 14.0f,
                ImVec2(min.x + 30.0f, box.GetCenter().y - label_size.y * 0.5f), color_of(palette::strong_text.get()),
                label);
}

// With encryption off the cards are greyed and ignore clicks, but form.method keeps its value, so
// ticking the box again brings back the earlier choice.
void draw_method_cards(FormScreen& form) {
  ImGui::BeginDisabled(!form.encrypt);
  if (radio_option(form.method == EncryptionMethod::Kalyna, localized("Калина", "Kalyna"), palette::accent_red.get())
          .clicked)
    form.method = EncryptionMethod::Kalyna;
  // IsItemHovered asks about the last item submitted, so this test must stay directly after its
  // card.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && form.encrypt)
    ImGui::SetTooltip("%s", localized("Шифр «Калина» (ДСТУ 7624:2014), файл .klna: шифрується весь архів разом із "
                                      "назвами файлів. Відкриває BROSK.",
                                      "Kalyna cipher (DSTU 7624:2014), .klna file: the whole archive is encrypted, "
                                      "including file names. Opened by BROSK."));
  ImGui::SameLine(0.0f, 8.0f + 6.0f);
  if (radio_option(form.method == EncryptionMethod::ZipAes, localized("ZIP з паролем", "ZIP with password"),
                   palette::accent_blue.get())
          .clicked)
    form.method = EncryptionMethod::ZipAes;
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled) && form.encrypt)
    ImGui::SetTooltip("%s", localized("Звичайний ZIP із паролем (AES-256): відкривають 7-Zip, WinRAR, WinZip. "
                                      "Файловий менеджер такий архів не відкриває; назви файлів видно без пароля.",
                                      "A regular password-protected ZIP (AES-256): opened by 7-Zip, WinRAR, WinZip. "
                                      "The file manager cannot open it; file names are visible without the password."));
  ImGui::EndDisabled();
}

// At most one line appears under the password fields. form_password_line decides which, from the
// method, both typed texts and Caps Lock, and this switch just words and colours it.
void draw_password_line(const FormScreen& form, bool caps_lock) {
  switch (form_password_line(form.method == EncryptionMethod::ZipAes, form.password.view(), form.confirmation.view(),
                             caps_lock)) {
    case FormPasswordLine::CapsLock:
      small_label(palette::accent_amber.get(), localized("Увімкнено Caps Lock", "Caps Lock is on"));
      break;
    case FormPasswordLine::HintZipAes:
      hint_text(localized("ZIP із паролем (AES-256) відкривають 7-Zip, WinRAR, WinZip, але не файловий менеджер. Назви "
                          "файлів видно без пароля.",
                          "A ZIP with a password (AES-256) opens in 7-Zip, WinRAR, WinZip, but not in the file manager. "
                          "File names are visible without the password."));
      break;
    case FormPasswordLine::HintKalyna:
      hint_text(localized("Пароль неможливо відновити: без нього архів не відкрити.",
                          "A forgotten password cannot be recovered: the archive cannot be opened without it."));
      break;
    case FormPasswordLine::Mismatch:
      small_label(palette::accent_red.get(), localized("Паролі не збігаються", "Passwords do not match"));
      break;
  }
}

}  // namespace

void draw_form_screen(App& app, WindowControl& window) {
  // The caller must have the form as the current screen: std::get throws for any other
  // alternative.
  auto& form = std::get<FormScreen>(app.screen);
  // Read once, before any field is drawn, so that the name and password rows judge the same key
  // press.
  const bool enter_pressed = enter_pressed_this_frame();
  bool start_requested = false;
  FormField entered = FormField::Unset;
  const float width = ImGui::GetContentRegionAvail().x;

  small_label(palette::muted_text.get(), localized("Назва архіву", "Archive name"));
  draw_name_row(form, width, enter_pressed, start_requested, entered);
  // The name is checked again in each frame, so the message comes and goes while the user types.
  // The volume size below is treated the same way.
  if (auto name = validate_archive_name(form.archive_name); !name)
    small_label(palette::accent_red.get(), with_capital_first(name.error()));
  add_space(4.0f);
  small_label(palette::muted_text.get(), localized("Розмір тому", "Volume size"));
  draw_volume_row(form);
  if (auto size = parse_volume_size(form); !size) small_label(palette::accent_red.get(), size.error());
  add_space(8.0f);

  // The check box takes the colour of the selected method's card: blue for ZIP, red for Kalyna.
  const Rgba accent = form.method == EncryptionMethod::ZipAes ? palette::accent_blue.get() : palette::accent_red.get();
  draw_encrypt_check(form.encrypt, accent);
  ImGui::SameLine(0.0f, 8.0f + 14.0f);
  draw_method_cards(form);
  add_space(2.0f);
  draw_form_password_fields(form, width, enter_pressed, start_requested, entered);
  if (form.encrypt) draw_password_line(form, app.desktop && app.desktop->caps_lock_on());

  // Enter only asks for a start; form_may_start decides. With a form it rejects, control falls to
  // the branch below and the screen stays.
  if (start_requested && form_may_start(form)) {
    // form refers into app.screen and would dangle if the variant took another alternative, so
    // nothing may use it after this call.
    start_form_job(app, window);
  } else if (entered != FormField::Unset) {
    // Enter started nothing: the field it took the focus from gets it back, for more typing.
    form.refocus = entered;
    // The focus returns only when the field is drawn in the next frame. Holding the key log for
    // that frame keeps characters typed right after Enter waiting until the field can receive
    // them.
    hold_keys_for_one_frame();
  }
}

}  // namespace brosk
