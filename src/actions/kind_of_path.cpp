// Kept apart from the content tests: it is the one piece that consults the volume set.
#include <variant>

#include "actions/kind_detection.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {

DetectedKind kind_of_path(const std::filesystem::path& path) {
  // A complete numbered set is judged by its first volume; anything else by the path itself.
  const VolumeSet set = find_volumes(path);
  if (const auto* numbered = std::get_if<VolumeSetNumbered>(&set); numbered && !numbered->volumes.empty())
    return kind_of_file(numbered->volumes.front());
  return kind_of_file(path);
}

}  // namespace brosk
