// What the window's central panel shows, with the state each screen keeps between frames.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "bin/brosk/worker/secret_text.hpp"
#include "bin/brosk/startup/job_request.hpp"
#include "integration/win11_menu_job.hpp"

namespace brosk {

// How the Add form cuts the archive.
struct VolumeChoice {
  enum class Kind : std::uint8_t { SingleFile, Preset, Custom };
  Kind kind = Kind::SingleFile;
  std::uint64_t preset = 0;  // 0-4 when kind is Preset
  bool operator==(const VolumeChoice&) const = default;
};

// A field of the Add form.
enum class FormField : std::uint8_t { Unset, Name, Password, Confirmation };

// The Add form. The password texts are wiped when the screen is left.
struct FormScreen {
  VolumeChoice volume;
  std::string archive_name;
  std::string custom_size;
  SecretText password;
  SecretText confirmation;
  bool size_in_gb = false;
  bool encrypt = false;
  EncryptionMethod method = EncryptionMethod::Kalyna;
  bool show_password = false;
  bool focus_name = true;  // one-shot: focus the name field on the next frame
  FormField refocus = FormField::Unset;  // one-shot: Enter there started nothing, the user keeps typing there
};

// A job's password question.
struct PasswordScreen {
  SecretText password;
  SecretText confirmation;
  std::optional<std::string> archive_name;
  bool wrong_password = false;
  bool show_password = false;
  bool focus_request = true;  // one-shot: focus the password field on the next frame
  bool opening = true;        // opens an existing archive; otherwise a new password is chosen
  bool focus_confirmation = false;  // one-shot: focus the confirmation field on the next frame
};

struct ProgressScreen {};
struct SummaryScreen {};

// Whether the compact Windows 11 context menu shows the program.
enum class Win11MenuState : std::uint8_t { NotEnabled, Enabled, NotWindows11 };
struct HomeScreen {
  std::unique_ptr<Win11MenuSwitch> win11_switch;  // while a switch runs; joined when dropped
  bool win11_switch_enables = false;
  std::optional<std::string> status_message;
  bool status_ok = false;
  Win11MenuState win11_state = Win11MenuState::NotWindows11;
  bool win11_files = false;
  bool confirm_uninstall = false;
  bool uninstalled = false;
};

using Screen = std::variant<FormScreen, PasswordScreen, ProgressScreen, SummaryScreen, HomeScreen>;

}  // namespace brosk
