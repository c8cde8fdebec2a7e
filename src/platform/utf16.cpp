#include "platform/utf16.hpp"

#include "core/utf8.hpp"

namespace brosk {

std::u16string utf8_to_utf16(std::string_view bytes) {
  // Ill-formed input is mended first, so that it is replaced the same way everywhere in the program.
  const std::string lossy = utf8_lossy(bytes);
  std::string_view text = lossy;
  std::u16string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Step step = decode_utf8(text);
    text.remove_prefix(step.length);
    if (step.code_point >= 0x10000) {
      const char32_t v = step.code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 | (v >> 10));
      out += static_cast<char16_t>(0xDC00 | (v & 0x3FF));
    } else {
      out += static_cast<char16_t>(step.code_point);
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      append_utf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else {
      append_utf8(out, unit);  // a lone surrogate comes out as U+FFFD
    }
  }
  return out;
}

}  // namespace brosk
