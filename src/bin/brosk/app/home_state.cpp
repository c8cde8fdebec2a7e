#include "bin/brosk/app/home_state.hpp"

#include <fmt/format.h>

#include "integration/msi_install.hpp"
#include "locales/localized.hpp"
#include "platform/fs.hpp"

namespace brosk {
namespace {

bool exists(const std::optional<std::filesystem::path>& path) { return path && file_metadata(*path).has_value(); }

}  // namespace

InstallState read_install_state() {
  const MsiInstallInfo info = detect_msi_install();
  InstallState state;
  state.installed = exists(info.shell_dll) && exists(info.exe);
  state.version = info.version;
  if (state.installed) state.msi_product_code = info.product_code;
  state.per_machine = info.per_machine;
  return state;
}

std::string install_status_text(const InstallState& install) {
  if (!install.installed) return localized("Не встановлено в контекстне меню", "Not installed in the context menu");
  std::string text = fmt::format("{} {}", localized("Встановлено · версія", "Installed · version"),
                                 install.version.value_or("?"));
  if (install.msi_product_code)
    text += install.per_machine ? localized(" · MSI, для всіх користувачів", " · MSI, for all users") : " · MSI";
  return text;
}

}  // namespace brosk
