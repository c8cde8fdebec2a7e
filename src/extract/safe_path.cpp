/*
 * Turns untrusted entry names into relative paths and matches them against a user's selection. A
 * name is split into components, each is cleaned by itself, and the cleaned parts are joined
 * again, so no separator or drive colon survives inside a part: "C:\a" becomes "C_/a". Selected
 * paths go through the same split but are not cleaned, so they must be spelled as the safe path
 * is.
 */
#include "extract/safe_path.hpp"

#include <array>

#include "core/ascii.hpp"

namespace brosk {
namespace {

// Splits at '/' and '\', dropping empty components.
std::vector<std::string_view> split_components(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The index runs one past the end so that the last component is closed as if a separator
  // followed: "a//b" gives "a" and "b".
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (i > start) parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool is_forbidden_char(unsigned char c) {
  return c < 0x20 || c == '"' || c == '*' || c == ':' || c == '<' || c == '>' || c == '?' || c == '|';
}

std::string clean_component(std::string_view part) {
  std::string out(part);
  for (char& c : out)
    if (is_forbidden_char(static_cast<unsigned char>(c))) c = '_';
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) return "_";
  // Without a dot the whole component is the stem; "nul.tar.gz" is tested as "nul".
  const std::size_t dot = out.find('.');
  if (is_reserved_device_name(std::string_view(out).substr(0, dot))) out.insert(out.begin(), '_');
  return out;
}

}  // namespace

bool is_reserved_device_name(std::string_view text) {
  static constexpr std::array<std::string_view, 32> names = {
      "CON",  "CONIN$", "CONOUT$", "PRN",  "AUX",  "NUL",  "COM0",  "COM1",  "COM2",  "COM3",  "COM4",
      "COM5", "COM6",   "COM7",    "COM8", "COM9", "COM¹", "COM²",  "COM³",  "LPT0",  "LPT1",  "LPT2",
      "LPT3", "LPT4",   "LPT5",    "LPT6", "LPT7", "LPT8", "LPT9",  "LPT¹",  "LPT²",  "LPT³"};
  // Sizes are in bytes: the shortest name has 3, the longest, CONOUT$, has 7.
  if (text.size() < 3 || text.size() > 7) return false;
  for (std::string_view reserved : names)
    if (equals_ignoring_ascii_case(text, reserved)) return true;
  return false;
}

std::optional<std::filesystem::path> safe_relative_path(std::string_view name) {
  std::filesystem::path result;
  bool any = false;
  for (std::string_view part : split_components(name)) {
    if (part == ".") continue;
    // Tested before cleaning, which would turn ".." into a harmless-looking "_".
    if (part == "..") return std::nullopt;
    result /= clean_component(part);
    any = true;
  }
  if (!any) return std::nullopt;
  return result;
}

bool is_selected(const std::optional<std::vector<std::string>>& selection, const std::filesystem::path& safe_path) {
  // A selection that is present but empty selects nothing.
  if (!selection) return true;
  std::vector<std::string> have;
  for (const auto& part : safe_path) have.push_back(part.string());
  for (const std::string& selected : *selection) {
    // A selected path with no components left, such as ".", is a prefix of every path and so
    // selects every entry.
    std::vector<std::string_view> want;
    for (std::string_view part : split_components(selected))
      if (part != ".") want.push_back(part);
    if (want.size() > have.size()) continue;
    bool prefix = true;
    for (std::size_t i = 0; i < want.size() && prefix; ++i) prefix = want[i] == have[i];
    if (prefix) return true;
  }
  return false;
}

}  // namespace brosk
