// ASCII letter case, for the names and codes whose rules fold only A-Z (extensions, language codes,
// device names); Unicode folding is platform/case_fold.hpp.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with A-Z lower-cased; every other byte as it is.
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

// Whether the two texts are equal once A-Z are lower-cased (so of equal length).
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace brosk
