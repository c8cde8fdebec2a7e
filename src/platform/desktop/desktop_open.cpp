/*
 * Hands files and addresses to other desktop programs, and reads the Caps Lock state.
 * show_in_file_manager asks over the session bus first and, without a reply, opens the item's
 * parent folder through open_with_default_program, which starts xdg-open detached.
 */
#include "platform/desktop/desktop_open.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gio/gio.h>

#include <string>

#include "platform/desktop/session_bus.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace brosk {
namespace {

IoResult<std::filesystem::path> xdg_open() {
  for (const char* folder : {"/usr/bin", "/bin"}) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-open";
    if (auto meta = file_metadata(candidate); meta && meta->type == FileType::Regular) return candidate;
  }
  return io_fail(IoErrorKind::NotFound, "xdg-open was not found");
}

// Asks the file manager over the session bus; false when no bus runs or nothing answered.
bool ask_file_manager(const std::filesystem::path& item) {
  if (!session_bus_present()) return false;
  GError* error = nullptr;
  // The conversion accepts absolute paths only, which is why the caller resolves the item first; a
  // failure here leads to the folder fallback.
  gchar* uri = g_filename_to_uri(item.c_str(), nullptr, &error);
  if (uri == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  bool shown = false;
  if (bus != nullptr) {
    const gchar* uris[] = {uri, nullptr};
    // Auto-start stays allowed, so the bus may launch a file manager that is not running yet. An
    // error reply and the two-second timeout both give null, which counts as not shown.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    shown = reply != nullptr;
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
  }
  g_free(uri);
  return shown;
}

}  // namespace

IoResult<void> open_with_default_program(std::string_view target) {
  auto program = xdg_open();
  if (!program) return std::unexpected(std::move(program).error());
  LaunchOptions options;
  options.standard_output = ChildOutput::Discard;
  options.standard_error = ChildOutput::Discard;
  return start_detached({program->string(), std::string(target)}, options);
}

IoResult<void> show_in_file_manager(const std::filesystem::path& given) {
  std::error_code error;
  const std::filesystem::path item = std::filesystem::absolute(given, error);
  if (ask_file_manager(item)) return {};
  std::filesystem::path folder = item.parent_path();
  // The parent is empty when absolute() failed and returned an empty path; the current folder is
  // opened then. Normally "/home/u/a.zip" opens "/home/u".
  if (folder.empty()) folder = ".";
  return open_with_default_program(folder.string());
}

bool caps_lock_on(NativeWindow window) {
  auto* display = static_cast<Display*>(window.display);
  if (display == nullptr) return false;
  XkbStateRec state{};
  // locked_mods holds the modifiers that stay on after their key is released, so the bit tells the
  // toggled state and not whether the key is held down.
  if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return false;
  return (state.locked_mods & LockMask) != 0;
}

}  // namespace brosk
