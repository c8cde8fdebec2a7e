/*
 * Registers the shell integration and then describes the installed program to Windows under the
 * current user's uninstall key. The steps run in that order, so a failed registration means this
 * call writes no uninstall entry. Registry failures come out of the value writer as I/O errors and
 * are turned into install errors in the outer function.
 */
#include "integration/uninstall_entry.hpp"

#include <string>

#include "integration/maker.hpp"
#include "integration/registry_ops.hpp"
#include "integration/shell_registration.hpp"
#include "locales/placeholders.hpp"
#include "platform/deliverables.hpp"
#include "platform/fs.hpp"

namespace brosk {
namespace {

std::uint64_t size_or_zero(const std::filesystem::path& path) {
  auto meta = file_metadata(path);
  return meta ? meta->size : 0;
}

IoResult<void> write_values(const std::filesystem::path& program, const std::filesystem::path& library) {
  auto key = RegKey::create(RegHive::CurrentUser, uninstall_key);
  if (!key) return std::unexpected(std::move(key).error());
  const std::string installed = display_text(program);
  const std::pair<std::string_view, std::string> texts[] = {
      {"DisplayName", "BROSK"},
      {"DisplayVersion", std::string(program_version)},
      {"Publisher", std::string(maker_name)},
      {"Contact", std::string(author_name) + ", " + std::string(contact_email)},
      {"URLInfoAbout", std::string(maker_web_address)},
      {"HelpLink", "mailto:" + std::string(contact_email)},
      {"DisplayIcon", installed + ",0"},
      {"InstallLocation", display_text(program.parent_path())},
      {"UninstallString", "\"" + installed + "\" --uninstall"},
  };
  for (const auto& [name, text] : texts) BROSK_TRY(set_reg_string(*key, name, text));
  BROSK_TRY(set_reg_dword(*key, "NoModify", 1));
  BROSK_TRY(set_reg_dword(*key, "NoRepair", 1));
  // Whole KiB, rounded down after the sizes are added: 1,500,000 and 600,000 bytes give 2,100,000
  // / 1024 = 2050. The registry value has 32 bits, so a larger count is held at 0xFFFFFFFF instead
  // of wrapping round to a small one.
  const std::uint64_t kib = (size_or_zero(program) + size_or_zero(library)) / 1024;
  return set_reg_dword(*key, "EstimatedSize", static_cast<std::uint32_t>(std::min<std::uint64_t>(kib, 0xFFFFFFFFu)));
}

}  // namespace

InstallResult<void> write_uninstall_entry(const std::filesystem::path& program, const std::filesystem::path& library) {
  BROSK_TRY(register_shell_integration(false, program, library));
  if (auto written = write_values(program, library); !written) return install_io_fail(std::move(written).error());
  return {};
}

}  // namespace brosk
