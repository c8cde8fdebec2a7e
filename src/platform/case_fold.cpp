#include "platform/case_fold.hpp"

#include <locale.h>
#include <wctype.h>

#include "core/ascii.hpp"
#include "core/utf8.hpp"

namespace brosk {
namespace {

// Built once; glibc's C.UTF-8 carries the full Unicode case tables. Without it only ASCII maps.
locale_t unicode_ctype() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

template <bool Upper>
std::string map_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t locale = unicode_ctype();
  while (!text.empty()) {
    const char lead = text.front();
    if (static_cast<unsigned char>(lead) < 0x80) {
      out += Upper ? (lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A') : lead) : ascii_lower(lead);
      text.remove_prefix(1);
      continue;
    }
    const Utf8Step step = decode_utf8(text);
    if (!step.valid || locale == static_cast<locale_t>(nullptr)) {
      out.append(text.substr(0, step.length));
    } else {
      const auto c = static_cast<wint_t>(step.code_point);
      const auto mapped = static_cast<char32_t>(Upper ? towupper_l(c, locale) : towlower_l(c, locale));
      // A mapping outside what UTF-8 can carry is no mapping.
      append_utf8(out, mapped <= 0x10FFFF && !(mapped >= 0xD800 && mapped <= 0xDFFF) ? mapped : step.code_point);
    }
    text.remove_prefix(step.length);
  }
  return out;
}

}  // namespace

std::string unicode_upper(std::string_view text) { return map_case<true>(text); }
std::string unicode_lower(std::string_view text) { return map_case<false>(text); }

}  // namespace brosk
