#include "integration/msi_install.hpp"

#include "integration/registry_ops.hpp"
#include "integration/shell_registration.hpp"
#include "integration/uninstall_entry.hpp"
#include "platform/deliverables.hpp"
#include "platform/process.hpp"
#include "platform/system_programs.hpp"

namespace brosk {

MsiInstallInfo detect_msi_install() {
  MsiInstallInfo info;
  RegRoot msi_root = RegRoot::CurrentUser;
  info.product_code = read_reg_string(msi_root, "Software\\BROSK", "ProductCode");
  if (!info.product_code) {
    msi_root = RegRoot::LocalMachine;
    info.product_code = read_reg_string(msi_root, "Software\\BROSK", "ProductCode");
  }
  if (info.product_code) {
    info.per_machine = msi_root == RegRoot::LocalMachine;
    if (const auto folder = read_reg_string(msi_root, "Software\\BROSK", "InstallDir")) {
      info.exe = std::filesystem::path(*folder) / program_file_name;
      info.shell_dll = find_shell_dll(*folder);
    }
    info.version = read_reg_string(msi_root, "Software\\BROSK", "Version");
    return info;
  }
  if (const auto library = read_reg_string(
          RegRoot::ClassesRoot, "CLSID\\" + std::string(shell_extension_clsid) + "\\InprocServer32", "")) {
    info.shell_dll = std::filesystem::path(*library);
    if (info.shell_dll->has_parent_path()) info.exe = info.shell_dll->parent_path() / program_file_name;
  }
  info.version = read_reg_string(RegRoot::CurrentUser, uninstall_key, "DisplayVersion");
  return info;
}

IoResult<void> run_msi_uninstall(std::string_view product_code) {
  auto msiexec = system_program("msiexec");
  if (!msiexec) return std::unexpected(std::move(msiexec).error());
  return start_detached({msiexec->native(), "/x", std::string(product_code)});
}

}  // namespace brosk
