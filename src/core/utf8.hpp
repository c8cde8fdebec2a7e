// UTF-8 checks and lossy conversion of raw bytes (file names, archive names) to text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brosk {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// The bytes as text: every ill-formed sequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// One code point decoded from the front of UTF-8 text (not empty). An ill-formed or cut-off sequence
// decodes as U+FFFD, not valid, and consumes one byte, so that decoding always advances.
struct Utf8Step {
  char32_t code_point;
  std::size_t length;
  bool valid;
};
Utf8Step decode_utf8(std::string_view text);
// Appends the UTF-8 form of a code point; surrogates and values past U+10FFFF become U+FFFD.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace brosk
