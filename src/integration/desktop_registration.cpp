#include "integration/desktop_registration.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "integration/desktop_files.hpp"
#include "locales/language.hpp"
#include "platform/desktop_folders.hpp"
#include "platform/dir_listing.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
// The submenu offers the context-menu library's own commands and titles.
#include "shell/src/defs.hpp"
#include "platform/deliverables.hpp"

namespace brosk {
namespace {

struct Folders {
  std::filesystem::path applications;
  std::filesystem::path mime;
  std::filesystem::path scripts;  // the submenu's folder
};

IoResult<Folders> scope_folders(bool machine) {
  auto data = desktop_data_folder(machine);
  if (!data) return std::unexpected(std::move(data).error());
  return Folders{*data / "applications", *data / "mime", *data / "nautilus" / "scripts" / script_folder_name};
}

bool is_not_found(const IoError& error) { return error.kind() == IoErrorKind::NotFound; }

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path, 1 << 20);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Makes the file hold the text: an unchanged file is left alone; otherwise the text goes to a fresh
// file beside it that then replaces it, so a reader never sees half a file.
IoResult<void> write_text_file(const std::filesystem::path& path, std::string_view text, unsigned mode) {
  if (read_text(path) == text) return {};
  BROSK_TRY(make_directories(path.parent_path()));
  const std::filesystem::path temp = path.parent_path() / ("." + path.filename().string() + ".brosk-new");
  if (auto stale = remove_file(temp); !stale && !is_not_found(stale.error())) return stale;
  auto file = File::create_new(temp, mode);
  if (!file) return std::unexpected(std::move(file).error());
  auto written = [&]() -> IoResult<void> {
    BROSK_TRY(write_all(*file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
    BROSK_TRY(file->close());
    return replace_file(temp, path);
  }();
  if (!written) (void)remove_file(temp);
  return written;
}

// Deletes the file when it is one of ours; anything else at the name stays.
IoResult<void> remove_our_file(const std::filesystem::path& path) {
  auto meta = symlink_metadata(path);
  if (!meta) return is_not_found(meta.error()) ? IoResult<void>{} : std::unexpected(std::move(meta).error());
  if (meta->type != FileType::Regular) return {};
  const auto text = read_text(path);
  if (!text || !is_our_desktop_file(*text)) return {};
  auto removed = remove_file(path);
  if (!removed && !is_not_found(removed.error())) return removed;
  return {};
}

// Our scripts in the submenu folder, in any language.
IoResult<void> remove_our_scripts(const std::filesystem::path& folder) {
  auto entries = list_directory(folder);
  if (!entries) return is_not_found(entries.error()) ? IoResult<void>{} : std::unexpected(std::move(entries).error());
  for (const DirEntry& entry : *entries)
    if (entry.type == DirEntryType::File) BROSK_TRY(remove_our_file(folder / entry.name));
  return {};
}

IoResult<void> write_scripts(const std::filesystem::path& folder, const std::filesystem::path& program) {
  BROSK_TRY(remove_our_scripts(folder));
  const auto language = static_cast<std::size_t>(interface_language());
  for (const shell::ShellCommandEntry& command : shell::command_table)
    BROSK_TRY(write_text_file(folder / command.titles[language], file_manager_script_text(program, command.verb), 0755));
  return {};
}

// The library in the extension folder, as a link to the registered file. A regular file of that name
// is someone else's installation and stays.
IoResult<void> link_extension(const std::filesystem::path& folder, const std::filesystem::path& library) {
  if (!file_metadata(folder)) return {};  // no GNOME Files on this machine
  const std::filesystem::path link = folder / shell_library_file_name;
  if (auto meta = symlink_metadata(link); meta) {
    if (meta->type != FileType::Symlink) return {};
    if (read_link(link) == library) return {};
    BROSK_TRY(remove_file(link));
  }
  return make_symlink(library, link);
}

IoResult<void> unlink_extension(const std::filesystem::path& folder) {
  const std::filesystem::path link = folder / shell_library_file_name;
  auto meta = symlink_metadata(link);
  if (!meta || meta->type != FileType::Symlink) return {};
  auto removed = remove_file(link);
  if (!removed && !is_not_found(removed.error())) return removed;
  return {};
}

// The caches are the tools' business: a tool that is missing or fails leaves the files in place, and
// the desktop reads them at its next rebuild.
void rebuild_caches(const Folders& folders) {
  const LaunchOptions quiet{.environment = {}, .standard_output = ChildOutput::Discard, .standard_error = ChildOutput::Discard};
  if (auto tool = desktop_tool("update-mime-database"); tool && file_metadata(folders.mime / "packages"))
    (void)run_and_wait({tool->native(), folders.mime.native()}, quiet);
  if (auto tool = desktop_tool("update-desktop-database"); tool && file_metadata(folders.applications))
    (void)run_and_wait({tool->native(), folders.applications.native()}, quiet);
}

}  // namespace

IoResult<void> register_with_desktop(bool machine, const std::filesystem::path& program,
                                     const std::filesystem::path& library) {
  auto folders = scope_folders(machine);
  if (!folders) return std::unexpected(std::move(folders).error());
  auto entry = desktop_entry_text(program);
  if (!entry) return std::unexpected(std::move(entry).error());
  BROSK_TRY(write_text_file(folders->applications / desktop_entry_file_name, *entry, 0644));
  BROSK_TRY(write_text_file(folders->mime / "packages" / mime_package_file_name, mime_package_text(), 0644));
  if (auto extensions = file_manager_extension_folder(machine))
    BROSK_TRY(link_extension(*extensions, library));
  else
    BROSK_TRY(write_scripts(folders->scripts, program));
  rebuild_caches(*folders);
  return {};
}

IoResult<void> unregister_from_desktop(bool machine) {
  auto folders = scope_folders(machine);
  if (!folders) return std::unexpected(std::move(folders).error());
  BROSK_TRY(remove_our_file(folders->applications / desktop_entry_file_name));
  BROSK_TRY(remove_our_file(folders->mime / "packages" / mime_package_file_name));
  if (auto extensions = file_manager_extension_folder(machine)) {
    BROSK_TRY(unlink_extension(*extensions));
  } else {
    BROSK_TRY(remove_our_scripts(folders->scripts));
    (void)remove_empty_directory(folders->scripts);
  }
  rebuild_caches(*folders);
  return {};
}

}  // namespace brosk
