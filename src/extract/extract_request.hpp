// What every extraction driver receives besides the archive reader, the password and the progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brosk {

class ExtractGuard;

// Borrowed by the driver for one extraction.
struct ExtractRequest {
  // Where entries are written; nothing makes a test run that reads, decodes and checks every entry and
  // writes nothing at all.
  std::optional<std::filesystem::path> destination;
  // Relative paths to extract (see is_selected); nothing extracts every entry.
  std::optional<std::vector<std::string>> selection;
  // The archive's Mark of the Web (read_zone_identifier), given to every extracted file.
  std::optional<std::vector<std::uint8_t>> zone;
  // The guard that entry output accounts against. Callers leave it empty; a driver sets its own in its
  // working copy of the request.
  ExtractGuard* guard = nullptr;
};

}  // namespace brosk
