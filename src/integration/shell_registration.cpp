#include "integration/shell_registration.hpp"

#include <string>

#include "integration/desktop_registration.hpp"
#include "integration/registry_ops.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/fs.hpp"
#include "platform/deliverables.hpp"

namespace brosk {
namespace {

constexpr std::string_view verb_key = "BROSK";
constexpr std::array<std::string_view, 2> verb_classes = {"*", "Directory"};

struct LegacyVerb {
  std::string_view class_key;
  std::string_view verb;
};
constexpr std::array<LegacyVerb, 7> legacy_verbs = {{
    {"*", "BroskLegacyZip"},
    {"Directory", "BroskLegacyZip"},
    {"*", "BroskLegacyZipEnc"},
    {"Directory", "BroskLegacyZipEnc"},
    {"*", "BroskLegacyEncrypt"},
    {"SystemFileAssociations\\.zip", "BroskLegacyUnzip"},
    {"SystemFileAssociations\\.klna", "BroskLegacyDecrypt"},
}};
constexpr std::array<std::string_view, 5> legacy_clsids = {
    "{8621BD72-D779-4836-8AEF-8448A94061B1}", "{B577001C-33D2-4724-BB20-B8ACCAD08E4C}",
    "{06FD3B01-F871-4915-B932-9386688237E3}", "{C3CA4128-D7EB-43E8-8320-0E51A8008156}",
    "{CE934885-1E3F-4FB5-9FB0-15AF8485E2E4}",
};

std::string clsid_key() { return "Software\\Classes\\CLSID\\" + std::string(shell_extension_clsid); }
std::string verb_path(std::string_view class_key) {
  return "Software\\Classes\\" + std::string(class_key) + "\\shell\\" + std::string(verb_key);
}
std::string klna_key() { return "Software\\Classes\\.klna"; }
std::string prog_id_key() { return "Software\\Classes\\" + std::string(klna_prog_id); }

bool file_exists(const std::filesystem::path& path) { return file_metadata(path).has_value(); }

InstallError not_found(std::string_view file_name, const std::filesystem::path& path) {
  return InstallError::message(std::string(localized("не знайдено", "not found:")) + " " + std::string(file_name) +
                               ": " + display_text(path));
}

// A key created (or opened) and given its string values in order.
IoResult<RegKey> write_key(RegHive root, const std::string& path,
                           std::initializer_list<std::pair<std::string_view, std::string>> values) {
  auto key = RegKey::create(root, path);
  if (!key) return key;
  for (const auto& [name, text] : values) BROSK_TRY(set_reg_string(*key, name, text));
  return key;
}

IoResult<void> write_entries(RegHive root, const std::string& program, const std::string& library) {
  BROSK_TRY(write_key(root, clsid_key(), {{"", "BROSK Explorer Command"}}));
  BROSK_TRY(write_key(root, clsid_key() + "\\InprocServer32", {{"", library}, {"ThreadingModel", "Apartment"}}));
  for (const std::string_view class_key : verb_classes) {
    BROSK_TRY(write_key(root, verb_path(class_key),
                        {{"MUIVerb", "BROSK"},
                         {"Icon", program + ",0"},
                         {"ExplorerCommandHandler", std::string(shell_extension_clsid)}}));
    // A command subkey would make the file manager run it instead of asking the COM class for the submenu.
    (void)delete_reg_tree(root, verb_path(class_key) + "\\command");
  }
  BROSK_TRY(write_key(root, klna_key(), {{"", std::string(klna_prog_id)}}));
  BROSK_TRY(write_key(root, prog_id_key(),
                      {{"", localized("Зашифрований архів BROSK (Калина)", "BROSK encrypted archive (Kalyna)")}}));
  BROSK_TRY(write_key(root, prog_id_key() + "\\DefaultIcon", {{"", program + ",-102"}}));
  BROSK_TRY(write_key(root, prog_id_key() + "\\shell\\open",
                      {{"MUIVerb", localized("Розпакувати + розшифрувати", "Decrypt + extract")}}));
  BROSK_TRY(write_key(root, prog_id_key() + "\\shell\\open\\command", {{"", "\"" + program + "\" unpack \"%1\""}}));
  return {};
}

IoResult<void> remove_entries(RegHive root) {
  for (const std::string_view class_key : verb_classes) BROSK_TRY(delete_reg_tree(root, verb_path(class_key)));
  BROSK_TRY(delete_reg_tree(root, clsid_key()));
  // Another program may have taken .klna over since; its association stays.
  if (read_reg_string(reg_root(root), klna_key(), "") == klna_prog_id) BROSK_TRY(delete_reg_tree(root, klna_key()));
  return delete_reg_tree(root, prog_id_key());
}

}  // namespace

void remove_legacy_registrations(RegHive root) {
  for (const LegacyVerb& legacy : legacy_verbs)
    (void)delete_reg_tree(root, "Software\\Classes\\" + std::string(legacy.class_key) + "\\shell\\" +
                                    std::string(legacy.verb));
  for (const std::string_view clsid : legacy_clsids)
    (void)delete_reg_tree(root, "Software\\Classes\\CLSID\\" + std::string(clsid));
}

InstallResult<void> register_shell_integration(bool machine, const std::filesystem::path& program,
                                               const std::filesystem::path& library) {
  if (!file_exists(program)) return std::unexpected(not_found(program_file_name, program));
  if (!file_exists(library)) return std::unexpected(not_found(shell_library_file_name, library));
  const RegHive root = scope_hive(machine);
  remove_legacy_registrations(root);
  if (auto written = write_entries(root, display_text(program), display_text(library)); !written)
    return install_io_fail(std::move(written).error());
  if (auto told = register_with_desktop(machine, program, library); !told)
    return install_io_fail(std::move(told).error());
  return {};
}

InstallResult<void> unregister_shell_integration(bool machine) {
  const RegHive root = scope_hive(machine);
  remove_legacy_registrations(root);
  if (auto removed = remove_entries(root); !removed) return install_io_fail(std::move(removed).error());
  if (auto told = unregister_from_desktop(machine); !told) return install_io_fail(std::move(told).error());
  return {};
}

std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path& folder) {
  for (const std::string& name : {std::string(versioned_shell_library_file_name), std::string(shell_library_file_name)}) {
    const std::filesystem::path candidate = folder / name;
    auto metadata = symlink_metadata(candidate);
    if (metadata && metadata->type == FileType::Regular) return candidate;
  }
  return std::nullopt;
}

}  // namespace brosk
