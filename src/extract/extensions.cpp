/*
 * Finds a name's extension by plain text search, without touching the disk, and compares it with a
 * fixed table; callers pass the lowered result on, since the comparison itself is case-sensitive.
 */
#include "extract/extensions.hpp"

#include <algorithm>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace brosk {

std::optional<std::string> lower_extension(std::string_view name) {
  const auto slash = name.find_last_of('/');
  const std::string_view file_name = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // Needs its own test: the last dot of ".." is at index 1, so the leading-dot test below would
  // let it through with an empty extension.
  if (file_name == "..") return std::nullopt;
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = file_name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return std::nullopt;
  return ascii_lower(extension);
}

bool is_one_of(std::string_view text, const ExtensionTable& table) {
  return std::find(table.begin(), table.end(), text) != table.end();
}

}  // namespace brosk
