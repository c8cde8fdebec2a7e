/*
 * Decodes name bytes through the language's OEM code page and falls back to lossy UTF-8, so a
 * failed conversion still yields text.
 */
#include "extract/oem_text.hpp"

#include "core/utf8.hpp"
#include "platform/code_page.hpp"

namespace brosk {

std::string oem_to_string_in(UiLanguage language, std::string_view bytes) {
  if (bytes.empty()) return {};
  if (auto text = decode_code_page(bytes, oem_code_page_for_language(language_code(language)))) return *text;
  return utf8_lossy(bytes);
}

std::string oem_to_string(std::string_view bytes) { return oem_to_string_in(interface_language(), bytes); }

}  // namespace brosk
