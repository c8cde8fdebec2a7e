/*
 * Looks for signs of a session bus in the environment and the file system without connecting; an
 * empty address counts as unset.
 */
#include "platform/desktop/session_bus.hpp"

#include <cstdlib>
#include <filesystem>

namespace brosk {

bool session_bus_present() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
    return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

}  // namespace brosk
