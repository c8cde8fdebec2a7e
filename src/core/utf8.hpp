// UTF-8 checks and lossy conversion of raw bytes (file names, archive names) to text.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as text: every ill-formed sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace brosk
