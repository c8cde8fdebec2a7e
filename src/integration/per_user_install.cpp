#include "integration/per_user_install.hpp"

#include <cstdlib>
#include <string>

#include "integration/busy_files.hpp"
#include "integration/carried_library.hpp"
#include "integration/msi_install.hpp"
#include "integration/registry_ops.hpp"
#include "integration/shell_registration.hpp"
#include "integration/uninstall_entry.hpp"
#include "locales/localized.hpp"
#include "platform/deliverables.hpp"
#include "platform/desktop_folders.hpp"
#include "platform/fs.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

InstallError msi_copy_exists() {
  return InstallError::message(localized("BROSK уже встановлено інсталятором MSI — оновлюйте його новою версією MSI",
                                         "BROSK is already installed by the MSI installer — update it with a newer MSI"));
}

std::optional<std::filesystem::path> canonical_or_none(const std::filesystem::path& path) {
  auto resolved = canonical_path(path);
  if (!resolved) return std::nullopt;
  return std::move(*resolved);
}

// Whether both name the same existing folder or file.
bool same_place(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = canonical_or_none(a);
  return first && first == canonical_or_none(b);
}

}  // namespace

IoResult<std::filesystem::path> install_dir() {
  if (const char* local = std::getenv("LOCALAPPDATA"); local != nullptr && local[0] == '/')
    return std::filesystem::path(local) / "Programs" / "BROSK";
  auto data = desktop_data_folder(false);
  if (!data) return std::unexpected(std::move(data).error());
  return *data / "BROSK";
}

InstallResult<std::filesystem::path> install_per_user() {
  if (detect_msi_install().product_code) return std::unexpected(msi_copy_exists());
  auto folder = install_dir();
  if (!folder) return install_io_fail(std::move(folder).error());
  if (auto made = make_directories(*folder); !made) return install_io_fail(std::move(made).error());
  remove_old_files(*folder);

  const std::filesystem::path program = *folder / program_file_name;
  const std::filesystem::path library = *folder / shell_library_file_name;
  auto running = own_program_path();
  if (!running) return install_io_fail(std::move(running).error());
  const auto from = canonical_or_none(*running);
  const auto to = canonical_or_none(program);
  // A copy running from the installation folder does not copy itself.
  if (from != to) {
    auto bytes = read_whole_file(*running);
    if (!bytes) return install_io_fail(std::move(bytes).error());
    if (auto written = write_file_if_changed(program, *bytes, 0755); !written)
      return install_io_fail(std::move(written).error());
  }
  if (auto written = write_file_if_changed(library, carried_shell_library(), 0644); !written)
    return install_io_fail(std::move(written).error());
  BROSK_TRY(write_uninstall_entry(program, library));
  return program;
}

InstallResult<void> uninstall_per_user() {
  const MsiInstallInfo installed = detect_msi_install();
  auto folder = install_dir();
  if (!folder) return install_io_fail(std::move(folder).error());
  // Neither deregister nor delete a copy that an MSI installer put in this very folder.
  if (installed.product_code && installed.exe && same_place(installed.exe->parent_path(), *folder))
    return std::unexpected(msi_copy_exists());

  BROSK_TRY(unregister_shell_integration(false));
  if (auto removed = delete_reg_tree(RegHive::CurrentUser, uninstall_key); !removed)
    return install_io_fail(std::move(removed).error());

  const std::filesystem::path to_clean =
      installed.shell_dll && installed.shell_dll->has_parent_path() ? installed.shell_dll->parent_path() : *folder;
  if (same_place(to_clean, *folder)) {
    // Deleted even while in use: a running copy keeps its file until it ends, and nothing is rewritten.
    for (const std::string_view name : {shell_library_file_name, program_file_name})
      if (!remove_file(*folder / name)) (void)move_busy_file_aside(*folder / name);
    remove_old_files(*folder);
    (void)remove_empty_directory(*folder);
  }
  return {};
}

}  // namespace brosk
