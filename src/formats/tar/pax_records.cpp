/*
 * Cuts one length-prefixed record at a time off the front of a pax header's text and applies its
 * key and value to the caller's overrides at once. Records ahead of a malformed one therefore stay
 * applied when the parse fails. Unknown keys are accepted and ignored.
 */
#include "formats/tar/pax_records.hpp"

#include <algorithm>

namespace brosk::tar {
namespace {

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the next step cannot wrap: value may be at most
    // 1844674407370955161 when the digit is 5, one less when it is 6.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

IoResult<void> apply(std::string_view key, std::string_view value, PaxOverrides& out) {
  if (key == "path") {
    if (value.empty()) out.path.reset();
    else out.path = std::string(value);
  } else if (key == "size") {
    if (value.empty()) {
      out.size.reset();
    } else {
      const auto size = parse_decimal(value);
      if (!size) return io_fail(IoErrorKind::InvalidData, "invalid size in pax record");
      out.size = *size;
    }
  } else if (key.starts_with("GNU.sparse.")) {
    out.sparse = true;
  }
  return {};
}

}  // namespace

IoResult<void> parse_pax_records(std::string_view data, PaxOverrides& out) {
  auto malformed = [] { return io_fail(IoErrorKind::InvalidData, "malformed pax record"); };
  while (!data.empty()) {
    if (std::all_of(data.begin(), data.end(), [](char c) { return c == '\0'; })) break;
    const std::size_t space = data.find(' ');
    if (space == std::string_view::npos) return malformed();
    const auto length = parse_decimal(data.substr(0, space));
    // The shortest record, "5 k=\n", has a length digit, a blank, a key, "=" and a newline.
    if (!length || *length < space + 4 || *length > data.size()) return malformed();
    const std::string_view record = data.substr(0, static_cast<std::size_t>(*length));
    if (record.back() != '\n') return malformed();
    // For "12 path=abc\n" the blank is at 2, so the body starts at 3 and has 12 - 2 - 2 = 8 bytes,
    // "path=abc".
    const std::string_view body = record.substr(space + 1, record.size() - space - 2);
    const std::size_t equals = body.find('=');
    // The first "=" splits the body, so a value may itself contain "=".
    if (equals == std::string_view::npos || equals == 0) return malformed();
    BROSK_TRY(apply(body.substr(0, equals), body.substr(equals + 1), out));
    data.remove_prefix(record.size());
  }
  return {};
}

}  // namespace brosk::tar
