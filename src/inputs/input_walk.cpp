#include "inputs/input_walk.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace brosk {

IoResult<std::vector<DirEntry>> read_dir_sorted(const std::filesystem::path& folder) {
  auto entries = list_directory(folder);
  if (!entries) return entries;
  // std::string compares its bytes as unsigned char, a prefix first: exactly the order wanted.
  std::stable_sort(entries->begin(), entries->end(),
                   [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return entries;
}

IoResult<void> walk_sorted(const std::filesystem::path& folder, const std::string& prefix,
                           std::vector<InputEntry>& list, const JobProgress& progress) {
  BROSK_TRY(progress.check_cancel());
  auto entries = read_dir_sorted(folder);
  if (!entries) return std::unexpected(std::move(entries).error());
  for (const DirEntry& entry : *entries) {
    if (entry.type == DirEntryType::Symlink || entry.type == DirEntryType::Special) continue;
    const std::filesystem::path path = folder / entry.name;
    std::string name = prefix + "/" + utf8_lossy(entry.name);
    if (entry.type == DirEntryType::Directory) {
      list.push_back(InputEntry{path, name, 0, entry.modified_ticks, true});
      BROSK_TRY(walk_sorted(path, name, list, progress));
    } else {
      list.push_back(InputEntry{path, std::move(name), entry.size, entry.modified_ticks, false});
    }
  }
  return {};
}

}  // namespace brosk
