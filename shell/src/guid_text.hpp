// GUIDs in their registry text form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "com_abi.hpp"

namespace brosk::shell {

// The GUID of a text in the form above (hexadecimal digits in either case, the braces required), or
// nothing for any other text. Usable in constant expressions.
constexpr std::optional<com::GUID> parse_guid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  // Digits of the 8-4-4-4-12 groups, read as one stream of 32 nibbles.
  std::uint8_t nibbles[32] = {};
  std::size_t count = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    const bool dash_here = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash_here) {
      if (c != '-') return std::nullopt;
      continue;
    }
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value < 0) return std::nullopt;
    nibbles[count++] = static_cast<std::uint8_t>(value);
  }
  auto take = [&](std::size_t from, std::size_t digits) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < digits; ++i) v = v << 4 | nibbles[from + i];
    return v;
  };
  com::GUID guid{take(0, 8), static_cast<std::uint16_t>(take(8, 4)), static_cast<std::uint16_t>(take(12, 4)), {}};
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = static_cast<std::uint8_t>(take(16 + 2 * i, 2));
  return guid;
}

// The registry text form with upper-case digits.
std::string guid_text(const com::GUID& guid);

}  // namespace brosk::shell
