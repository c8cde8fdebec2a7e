#include "visibility.hpp"

#include <algorithm>
#include <optional>

namespace brosk::shell {

using namespace com;

namespace {

// The last component of a path; trailing slashes do not make an empty one.
std::optional<std::string_view> file_name_of(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "..") return std::nullopt;
  return name;
}

bool is_ascii_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "backup.7z.001" names volume 1 of backup.7z; "notes.2024" is cut the same way.
std::string_view without_volume_number(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::string_view suffix = name.substr(dot + 1);
  if (suffix.size() >= 3 && is_ascii_digits(suffix)) return name.substr(0, dot);
  return name;
}

std::optional<std::string_view> extension_of(std::string_view name) {
  if (name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

bool equals_ascii_lowered(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
           if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
           return a == b;
         });
}

bool any_item_has_one_of(std::span<const std::string> paths, std::span<const std::string_view> extensions) {
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view extension) { return any_item_has_extension(paths, extension); });
}

}  // namespace

bool any_item_has_extension(std::span<const std::string> paths, std::string_view extension) {
  for (const std::string& path : paths) {
    const auto name = file_name_of(path);
    if (!name) continue;
    const auto found = extension_of(without_volume_number(*name));
    if (found && equals_ascii_lowered(*found, extension)) return true;
  }
  return false;
}

EXPCMDSTATE state_for(VisibilityRule rule, std::span<const std::string> paths) {
  bool fits = false;
  switch (rule) {
    case VisibilityRule::Always: fits = !paths.empty(); break;
    case VisibilityRule::ArchiveSelected: fits = any_item_has_one_of(paths, archive_extensions); break;
    case VisibilityRule::KlnaSelected: fits = any_item_has_extension(paths, klna_extension); break;
  }
  return fits ? ECS_ENABLED : ECS_HIDDEN;
}

}  // namespace brosk::shell
