/*
 * Builds the key by decoding one code point at a time, lowering it and encoding it again; ASCII
 * skips the locale tables.
 */
#include "unzip_pool/name_key.hpp"

#include <locale.h>
#include <wctype.h>

#include "core/utf8.hpp"

namespace brosk {
namespace {

// The case tables of the C library's UTF-8 locale, whatever locale the process runs in.
locale_t utf8_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char32_t lower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  locale_t locale = utf8_locale();
  // Where the locale could not be made, only ASCII letters are folded.
  if (locale == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

}  // namespace

std::string lower_case_key(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = decode_utf8(text);
    if (!step.valid) {
      out += text[0];
    } else {
      const char32_t l = lower(step.code_point);
      // A mapping that is no encodable code point, such as a surrogate or WEOF, is dropped for the
      // original character.
      append_utf8(out, l <= 0x10FFFF && !(l >= 0xD800 && l <= 0xDFFF) ? l : step.code_point);
    }
    text.remove_prefix(step.length);
  }
  return out;
}

}  // namespace brosk
