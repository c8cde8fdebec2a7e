/*
 * Turns the form's raw input into decisions without drawing or changing it. A custom size passes
 * through trimming, comma replacement, parse_decimal and saturating_bytes, in that order, before
 * the minimum is checked. form_may_start reuses that whole path, so a size that yields an error
 * message also keeps Create disabled.
 */
#include "bin/brosk/app/form_rules.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "actions/archive_names.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only `a` is folded, so `b` must already be lower case.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// Leading and trailing Unicode White_Space.
std::string_view trim_white_space(std::string_view text) {
  // Decodes the character at `at` and reports its byte length even when it is not a space;
  // ill-formed UTF-8 gives a negative code point and counts as no space.
  auto space_at = [&](std::size_t at, std::size_t& length) {
    UChar32 c = 0;
    int32_t i = static_cast<int32_t>(at);
    U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
    length = static_cast<std::size_t>(i) - at;
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
  };
  std::size_t start = 0, length = 0;
  while (start < text.size() && space_at(start, length)) start += length;
  std::size_t end = text.size();
  // Walks back over UTF-8 continuation bytes to the start of the last character. For "5" plus a
  // no-break space (35 C2 A0), `end` goes from 3 to 1. The length check stops the loop if the
  // decoded character does not end exactly at `end`.
  while (end > start) {
    std::size_t back = end - 1;
    while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
    if (!space_at(back, length) || back + length != end) break;
    end = back;
  }
  return text.substr(start, end - start);
}

std::uint64_t saturating_bytes(double value) {
  // Written as a negation so that NaN, for which every ordering comparison is false, also gives 0.
  if (!(value > 0.0)) return 0;
  // The limit is 2^64; casting a double that large to a 64-bit integer is undefined behaviour, so
  // it is caught before the cast.
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

}  // namespace

const char* volume_preset_caption(std::uint64_t index) {
  switch (index) {
    case 0: return localized("100 МБ", "100 MB");
    case 1: return localized("700 МБ — CD", "700 MB — CD");
    case 2: return localized("4 ГБ — флешка FAT32", "4 GB — FAT32 flash drive");
    case 3: return localized("4,7 ГБ — DVD", "4.7 GB — DVD");
    default: return localized("25 ГБ — Blu-ray", "25 GB — Blu-ray");
  }
}

const char* volume_choice_caption(const VolumeChoice& choice) {
  switch (choice.kind) {
    case VolumeChoice::Kind::SingleFile: return localized("Без розбиття", "Single file");
    case VolumeChoice::Kind::Preset: return volume_preset_caption(choice.preset);
    case VolumeChoice::Kind::Custom: break;
  }
  return localized("Свій розмір…", "Custom size…");
}

std::optional<double> parse_decimal(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  // The sign is taken off by hand because std::from_chars does not accept a leading "+". A second
  // sign, as in "+-5", then fails for want of digits.
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_ascii_case(body, "inf") || equals_ignoring_ascii_case(body, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (equals_ignoring_ascii_case(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
  std::size_t i = 0, whole = 0, fraction = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++whole;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++fraction;
  }
  // Accepts "5." and ".5" but refuses a lone ".".
  if (whole == 0 && fraction == 0) return std::nullopt;
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exponent;
    if (exponent == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double value = 0.0;
  const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
  // For example, "1e400" becomes infinity and "1e-400" becomes 0.
  if (error == std::errc::result_out_of_range) {
    // A huge exponent is infinite, a tiny one zero; which one, the first exponent digit's sign tells.
    const auto e = body.find_first_of("eE");
    value = (e != std::string_view::npos && e + 1 < body.size() && body[e + 1] == '-')
                ? 0.0
                : std::numeric_limits<double>::infinity();
  } else if (error != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -value : value;
}

std::expected<std::optional<std::uint64_t>, std::string> parse_volume_size(const FormScreen& form) {
  switch (form.volume.kind) {
    case VolumeChoice::Kind::SingleFile: return std::optional<std::uint64_t>();
    // The remainder keeps the read inside the five-entry table; preset 2 gives 4092 × 2^20 =
    // 4290772992 bytes.
    case VolumeChoice::Kind::Preset: return std::optional<std::uint64_t>(volume_preset_bytes[form.volume.preset % 5]);
    case VolumeChoice::Kind::Custom: break;
  }
  std::string typed(trim_white_space(form.custom_size));
  // A comma is a decimal point, not a thousands separator: "1,5" in GB gives 1610612736 bytes,
  // "1,000" is just 1, and "1,000,5" is refused for its second point.
  for (char& c : typed)
    if (c == ',') c = '.';
  const std::optional<double> number = parse_decimal(typed);
  if (!number) return std::unexpected(std::string(localized("Вкажіть розмір тому числом", "Enter the volume size as a number")));
  const std::uint64_t bytes = saturating_bytes(*number * (form.size_in_gb ? 1073741824.0 : 1048576.0));
  // Infinity saturates to the largest integer and would pass the minimum, hence the separate
  // finite test. Exactly 1 MB, 1048576 bytes, is accepted.
  if (!std::isfinite(*number) || bytes <= 1048575)
    return std::unexpected(std::string(localized("Найменший розмір тому — 1 МБ", "The smallest volume size is 1 MB")));
  return std::optional<std::uint64_t>(bytes);
}

bool form_may_start(const FormScreen& form) {
  // The size result is tested for an error, not for a number: a single file yields an empty
  // optional and still passes.
  if (!validate_archive_name(form.archive_name) || !parse_volume_size(form)) return false;
  if (!form.encrypt) return true;
  return !form.password.empty() && form.password.view() == form.confirmation.view();
}

const char* form_extension(const FormScreen& form) {
  return form.encrypt && form.method == EncryptionMethod::Kalyna ? ".klna" : ".zip";
}

std::string with_capital_first(std::string_view text) {
  if (text.empty()) return {};
  UChar32 c = 0;
  int32_t end = 0;
  U8_NEXT(text.data(), end, static_cast<int32_t>(text.size()), c);
  if (c < 0) return std::string(text);
  // Two units hold any code point, since those above U+FFFF need a surrogate pair.
  UChar source[2];
  int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  // Larger than the source because upper-casing can lengthen the text: "ß" becomes "SS".
  UChar upper[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  char bytes[32];
  int32_t bytes_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(bytes, sizeof bytes, &bytes_length, upper, upper_length, &status);
  if (U_FAILURE(status)) return std::string(text);
  // `end` is the byte length of the original first character, so the rest is copied unchanged even
  // if the capital has another length. Ill-formed input or a failed conversion has already
  // returned the text as it was.
  return std::string(bytes, static_cast<std::size_t>(bytes_length)) + std::string(text.substr(static_cast<std::size_t>(end)));
}

}  // namespace brosk
