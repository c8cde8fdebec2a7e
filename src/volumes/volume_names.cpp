/*
 * Probes for a free archive name, then moves the finished volumes to it by renames that never
 * replace. The probe only picks a name; the renames decide, since another item may take the name
 * in between, and a failure partway undoes the earlier moves.
 */
#include "volumes/volume_names.hpp"

#include <fmt/format.h>

#include "locales/localized.hpp"
#include "platform/fs.hpp"
#include "volumes/volume_writer.hpp"

namespace brosk {

bool volume_name_taken(const std::filesystem::path& folder, std::string_view name) {
  const std::string plain(name);
  // Either form blocks the name, so a single file and a numbered set never share one: an existing
  // a.zip.001 sends a new a.zip to "a (2).zip".
  return symlink_metadata(folder / plain).has_value() || symlink_metadata(folder / (plain + ".001")).has_value();
}

IoResult<std::filesystem::path> finalize_volume_names(const std::vector<std::filesystem::path>& volumes,
                                                      const std::filesystem::path& folder, std::string_view stem,
                                                      std::string_view extension) {
  std::string wanted = fmt::format("{}.{}", stem, extension);
  for (unsigned k = 2; volume_name_taken(folder, wanted); ++k) wanted = fmt::format("{} ({}).{}", stem, k, extension);

  if (volumes.empty()) return io_fail(IoErrorKind::Other, localized("немає томів", "no volumes"));
  if (volumes.size() == 1) {
    const auto target = folder / wanted;
    BROSK_TRY(rename_no_replace(volumes.front(), target));
    return target;
  }

  std::vector<std::filesystem::path> renamed;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const auto target = volume_path(folder / wanted, static_cast<std::uint32_t>(i + 1));
    if (auto moved = rename_no_replace(volumes[i], target); !moved) {
      // Put back what was already moved, so that no incomplete set stands under the final names.
      for (std::size_t j = 0; j < renamed.size(); ++j)
        if (!rename_no_replace(renamed[j], volumes[j])) (void)remove_file(renamed[j]);
      return std::unexpected(std::move(moved).error());
    }
    // Pushed in the order of volumes, so renamed[j] and volumes[j] are the same volume when moves
    // are undone.
    renamed.push_back(target);
  }
  return renamed.front();
}

}  // namespace brosk
