#include "core/utf8.hpp"

#include <cstdint>

namespace brosk {

// Examines the sequence at the start of s (not empty). Returns its length when it is well-formed, else 0
// with `prefix` set to the length of its longest start that could still have begun a well-formed
// sequence (at least 1): that start is replaced by one U+FFFD, as Unicode recommends.
static std::size_t sequence_length(std::string_view s, std::size_t& prefix) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const std::uint8_t c = b(0);
  prefix = 1;
  if (c < 0x80) return 1;
  std::size_t n;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; lo = 0xA0; }
  else if (c >= 0xE1 && c <= 0xEC) n = 3;
  else if (c == 0xED) { n = 3; hi = 0x9F; }
  else if (c >= 0xEE && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; lo = 0x90; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else if (c == 0xF4) { n = 4; hi = 0x8F; }
  else return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return 0;
    const std::uint8_t first_lo = i == 1 ? lo : 0x80, first_hi = i == 1 ? hi : 0xBF;
    if (b(i) < first_lo || b(i) > first_hi) return 0;
    prefix = i + 1;
  }
  return n;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t prefix = 0;
  while (!bytes.empty()) {
    const std::size_t n = sequence_length(bytes, prefix);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t prefix = 0;
  while (!bytes.empty()) {
    const std::size_t n = sequence_length(bytes, prefix);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      bytes.remove_prefix(prefix);
    } else {
      out.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    }
  }
  return out;
}

Utf8Step decode_utf8(std::string_view text) {
  std::size_t prefix = 0;
  const std::size_t n = sequence_length(text, prefix);
  if (n == 0) return {0xFFFD, 1, false};
  const auto lead = static_cast<std::uint8_t>(text[0]);
  // The lead byte keeps 7 bits alone, 5, 4 or 3 bits in front of continuation bytes.
  char32_t cp = n == 1 ? lead : lead & (0x7Fu >> n);
  for (std::size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<std::uint8_t>(text[i]) & 0x3Fu);
  return {cp, n, true};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace brosk
