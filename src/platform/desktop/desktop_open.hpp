// Handing a file or an address to the desktop: its default program, and the file manager showing an item.
// Programs are started with an argument vector (never a shell) from the system's own program folders.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/result.hpp"
#include "platform/desktop/native_window.hpp"

namespace brosk {

// Opens the target (a path or a URL) with xdg-open from /usr/bin or /bin, without waiting for it. Fails
// with NotFound when there is no xdg-open, or with the system's error when it cannot be started.
IoResult<void> open_with_default_program(std::string_view target);

// Shows the item selected in the file manager: the session bus's org.freedesktop.FileManager1 ShowItems
// when a bus runs and answers, else the default program of the item's folder. Fails only when neither
// could be asked.
IoResult<void> show_in_file_manager(const std::filesystem::path& item);

// Whether Caps Lock is on for the window's keyboard (false when that cannot be told).
bool caps_lock_on(NativeWindow window);

}  // namespace brosk
