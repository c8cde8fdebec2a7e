/*
 * Proposes a name for a new archive and checks the name a user types. Both public functions first
 * turn their text into valid UTF-8 with utf8_lossy. For proposals that happens after the path has
 * been cut up as raw bytes; for typed names it happens before the white space is trimmed, because
 * decode trusts its input to be well formed. Neither function looks at whether an archive of that
 * name already exists.
 */
#include "actions/archive_names.hpp"

#include <cstdint>
#include <optional>

#include "core/ascii.hpp"
#include "core/utf8.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"
#include "platform/fs.hpp"

namespace brosk {

namespace {

// The file name of a path, ignoring trailing separators; empty for a root or an empty path.
std::string last_component(const std::filesystem::path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // The loop above keeps at least one character, so "/" and "///" both arrive here as "/" and give
  // an empty name.
  if (text == "/") return {};
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? text : text.substr(slash + 1);
}

// "photo.tar.gz" gives "photo.tar", "notes." gives "notes", and ".bashrc" stays whole because its
// only dot is at index 0.
std::string file_stem_rule(const std::string& name) {
  if (name == "..") return name;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

bool is_plain_folder(const std::filesystem::path& path) {
  // A link to a folder counts as a file: links are never taken for the folders they point to.
  const auto metadata = symlink_metadata(path);
  // A path whose metadata cannot be read counts as a file too, so its name loses its last
  // extension.
  return metadata && metadata->type == FileType::Directory;
}

// Decodes the code point at s[i] (valid UTF-8) and its length.
char32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
  const auto c = static_cast<std::uint8_t>(s[i]);
  if (c < 0x80) { len = 1; return c; }
  len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For E3 80 80 the lead gives 3, and two shifts by six make 0x3000, which is_unicode_space
  // accepts.
  char32_t cp = c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<std::uint8_t>(s[i + k]) & 0x3F);
  return cp;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view s) {
  std::size_t len = 0;
  while (!s.empty() && is_unicode_space(decode(s, 0, len))) s.remove_prefix(len);
  while (!s.empty()) {
    // Step back over continuation bytes (10xxxxxx) to the lead byte, so that a multi-byte space is
    // decoded and removed whole.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<std::uint8_t>(s[start]) & 0xC0) == 0x80) --start;
    if (!is_unicode_space(decode(s, start, len))) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

bool ends_with_ignoring_ascii_case(std::string_view s, std::string_view suffix) {
  // The size test must come first: without it the subtraction would wrap around and substr would
  // throw.
  return s.size() >= suffix.size() && equals_ignoring_ascii_case(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

std::string default_archive_name(const std::vector<std::filesystem::path>& selected) {
  std::string name;
  if (selected.size() == 1) {
    const std::string own = last_component(selected.front());
    name = is_plain_folder(selected.front()) ? own : file_stem_rule(own);
  } else if (!selected.empty()) {
    std::filesystem::path first = selected.front();
    std::string text = first.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const auto slash = text.rfind('/');
    // "/home/docs/a.txt" gives "docs". A first path directly under the root, or without any slash,
    // has no parent name to offer and ends in the localised fallback.
    name = slash == std::string::npos || slash == 0 ? std::string() : last_component(text.substr(0, slash));
  }
  name = utf8_lossy(name);
  return name.empty() ? std::string(localized("Архів", "Archive")) : name;
}

std::expected<std::string, std::string> validate_archive_name(std::string_view typed) {
  const std::string valid = utf8_lossy(typed);
  std::string_view name = trim_unicode_space(valid);
  // The order matters: "a.klna.zip" loses both endings, while "a.zip.klna" becomes "a.zip".
  if (ends_with_ignoring_ascii_case(name, ".zip")) name.remove_suffix(4);
  if (ends_with_ignoring_ascii_case(name, ".klna")) name.remove_suffix(5);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  // Tested after the stripping, so that ".zip" or "..." is refused as well.
  if (name.empty()) return std::unexpected(std::string(localized("вкажіть назву архіву", "enter the archive name")));
  for (char c : name) {
    // The cast keeps bytes from 0x80 up from comparing as negative where char is signed. Going
    // byte by byte is enough, since the refused characters are all ASCII and never occur inside a
    // multi-byte sequence.
    if (static_cast<std::uint8_t>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      const std::string bad(1, c);
      return std::unexpected(fill_placeholders(localized("назва не може містити символ «{0}»",
                                                         "the name cannot contain “{0}”"),
                                               bad));
    }
  }
  // The view points into the local string valid, so the result has to be a copy.
  return std::string(name);
}

}  // namespace brosk
