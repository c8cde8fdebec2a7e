// Text in the OEM code pages that old archive formats store names in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brosk {

// The OEM code page of an interface language code: "CP866" for "uk", "CP852" for "pl", "CP850" for "de",
// "fr", "it" and "es", "CP437" for every other code.
const char* oem_code_page_for_language(std::string_view language_code);

// The bytes decoded from the named code page (an iconv name) as UTF-8. Nothing when the code page is
// unknown, the bytes do not convert, or the result is empty. Safe for concurrent use.
std::optional<std::string> decode_code_page(std::string_view bytes, const char* code_page);

}  // namespace brosk
