// Which buttons the bottom bar shows for each screen, right to left, with their look and what they do.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "bin/brosk/app/screen.hpp"
#include "bin/brosk/look/color.hpp"

namespace brosk {

enum class ButtonKind { Primary, Danger, Accent, Waiting, Secondary };

// What a click on a button asks for.
enum class BarAction {
  None,
  Create,        // the form's Create
  Close,         // close the window
  Confirm,       // send the typed password
  Refuse,        // answer the question with no password
  CancelJob,     // set the job's cancel flag
  ShowInFolder,  // the file manager on the first output, then close
  Install,
  AskUninstall,
  Uninstall,
  UninstallMsi,
};

struct BarButton {
  const char* caption;  // in the interface language
  const char* glyph;    // nullptr: none
  ButtonKind kind;
  bool enabled;
  BarAction action;
};

// Fill and caption of a kind; `accent` is the operation's first accent colour (the accent kind's fill).
Rgba button_fill(ButtonKind kind, Rgba accent);
Rgba button_caption(ButtonKind kind);
float button_min_width(ButtonKind kind);

std::vector<BarButton> form_buttons(bool may_start, bool encrypt, EncryptionMethod method);
// `archives` is the count of the job's latest Progress: from 2 on an opening question offers Skip.
std::vector<BarButton> password_buttons(const PasswordScreen& screen, std::uint64_t archives);
std::vector<BarButton> progress_buttons(bool cancelling);
std::vector<BarButton> summary_buttons(bool anything_produced);

// The installation the Home screen sees in this frame.
struct InstallState {
  bool installed = false;
  std::optional<std::string> version;
  std::optional<std::string> msi_product_code;  // only when installed
  bool per_machine = false;
};
std::vector<BarButton> home_buttons(const InstallState& install, const HomeScreen& home);

}  // namespace brosk
