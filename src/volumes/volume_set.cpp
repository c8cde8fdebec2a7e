/*
 * Finds the numbered set that a path belongs to by probing the disk for its siblings. The name is
 * split into stem and number, but the number only shows that the path is a volume: counting
 * restarts at 1 whichever volume was given. The result is a complete list, the first missing
 * number, or not numbered, and missing_volume_message puts the second into words.
 */
#include "volumes/volume_set.hpp"

#include <fmt/format.h>

#include <limits>

#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/fs.hpp"
#include "core/utf8.hpp"

namespace brosk {
namespace {

// How far past the first missing number a later volume still shows a gap in the set.
constexpr std::uint64_t look_ahead = 999;
// Kept in 64 bits so that loop counters can step past the largest 32-bit number and end instead of
// wrapping to 0.
constexpr std::uint64_t max_number = std::numeric_limits<std::uint32_t>::max();

// A folder or other non-regular item with a volume's name counts as missing.
bool is_volume_file(const std::filesystem::path& path) {
  auto meta = file_metadata(path);
  return meta && meta->type == FileType::Regular;
}

}  // namespace

std::optional<std::pair<std::string, std::uint32_t>> parse_volume_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view digits = file_name.substr(dot + 1);
  if (digits.size() < 3) return std::nullopt;
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked at each digit, so a long run of digits is rejected well before the 64-bit value
    // could overflow.
    if (number > max_number) return std::nullopt;
  }
  if (number == 0) return std::nullopt;
  return std::pair(std::string(file_name.substr(0, dot)), static_cast<std::uint32_t>(number));
}

std::string volume_file_name(std::string_view name, std::uint32_t number) {
  // Three digits are a minimum, not a limit: 7 gives ".007" and 1000 gives ".1000".
  return fmt::format("{}.{:03}", name, number);
}

VolumeSet find_volumes(const std::filesystem::path& path) {
  if (!path.has_filename()) return VolumeSetNotNumbered{};
  const std::string name = path.filename().native();
  if (!is_valid_utf8(name)) return VolumeSetNotNumbered{};
  auto parsed = parse_volume_name(name);
  if (!parsed) return VolumeSetNotNumbered{};
  const std::string& stem = parsed->first;
  // A bare file name has no parent, so its siblings are looked up in the current folder.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");

  std::vector<std::filesystem::path> volumes;
  std::uint64_t k = 1;
  for (; k <= max_number; ++k) {
    std::filesystem::path volume = folder / volume_file_name(stem, static_cast<std::uint32_t>(k));
    if (!is_volume_file(volume)) break;
    volumes.push_back(std::move(volume));
  }
  // With 001, 002 and 004 on disk, this is 3; the look-ahead then finds 004 and volume 3 is
  // reported missing. Without 004 the set is complete with two volumes.
  const std::uint64_t first_missing = k;
  bool gap = false;
  for (std::uint64_t j = first_missing + 1; j <= first_missing + look_ahead && j <= max_number && !gap; ++j) {
    gap = is_volume_file(folder / volume_file_name(stem, static_cast<std::uint32_t>(j)));
  }
  // No volumes means 001 itself is absent, which is reported as missing volume 1 even without a
  // gap.
  if (!volumes.empty() && !gap) return VolumeSetNumbered{folder / stem, std::move(volumes)};
  return VolumeSetMissing{stem, static_cast<std::uint32_t>(std::min(first_missing, max_number))};
}

std::string missing_volume_message(const VolumeSetMissing& missing) {
  // Both values hold the archive's name, so both are put in one pass: braces in a name are never read
  // as placeholders.
  const std::string_view text = localized("не вистачає тому {0} архіву «{1}»", "volume {0} of archive “{1}” is missing");
  const std::string volume = fmt::format("{}.{:03}", missing.name, missing.first_missing);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 3) == "{0}") {
      out += volume;
      i += 3;
    } else if (text.substr(i, 3) == "{1}") {
      out += missing.name;
      i += 3;
    } else {
      // Copying single bytes keeps UTF-8 text whole, as "{" never occurs inside a multi-byte
      // character.
      out += text[i++];
    }
  }
  return out;
}

}  // namespace brosk
