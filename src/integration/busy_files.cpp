/*
 * Writes files whose old copy may still be in use, by clearing the path first and then creating a
 * new file there. An old copy that cannot simply be deleted is renamed with an ".old" ending, the
 * mark by which the clean-up later finds files to delete in a folder.
 */
#include "integration/busy_files.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/io.hpp"
#include "platform/dir_listing.hpp"
#include "platform/file.hpp"
#include "platform/file_use.hpp"
#include "platform/fs.hpp"
#include "platform/user_temp.hpp"

namespace brosk {
namespace {

// "tool.exe" at 1700000000000 ms becomes "tool.exe.1700000000000.old"; a clock set before 1970
// counts as 0.
std::string moved_aside_name(const std::filesystem::path& path) {
  const auto since_1970 = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const long long ms = std::max<long long>(since_1970.count(), 0);
  return path.filename().string() + "." + std::to_string(ms) + ".old";
}

}  // namespace

IoResult<void> write_file_if_changed(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                     unsigned mode) {
  // A file that cannot be read, a missing one included, counts as changed.
  if (auto existing = read_whole_file(path); existing && std::ranges::equal(*existing, bytes)) return {};
  BROSK_TRY(move_busy_file_aside(path));
  auto file = File::create_new(path, mode);
  if (!file) return std::unexpected(std::move(file).error());
  auto written = write_all(*file, bytes);
  // A failing close also fails the write, and the new file is then removed.
  if (written) written = file->close();
  if (!written) (void)remove_file(path);
  return written;
}

IoResult<void> move_busy_file_aside(const std::filesystem::path& path) {
  if (!symlink_metadata(path)) return {};
  // A running copy's file could be deleted here and the copy would still run, but it is kept, as the
  // system where a file in use cannot be deleted keeps it.
  if (!file_in_use(path) && remove_file(path)) return {};
  const std::string name = moved_aside_name(path);
  // Without a temp folder, or when the rename into it fails, the file stays in its own folder
  // under the new name.
  if (auto temp = user_temp_folder(); temp && rename_no_replace(path, *temp / name)) return {};
  return rename_no_replace(path, path.parent_path() / name);
}

void remove_old_files(const std::filesystem::path& folder) {
  auto entries = list_directory(folder);
  if (!entries) return;
  for (const DirEntry& entry : *entries)
    if (entry.type != DirEntryType::Directory && entry.name.ends_with(".old")) (void)remove_file(folder / entry.name);
}

}  // namespace brosk
