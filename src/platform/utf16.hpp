// UTF-8 and UTF-16 text, converted the way the system's wide-character calls see it.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

// UTF-8 to UTF-16; every ill-formed sequence becomes U+FFFD (as utf8_lossy replaces it). Cannot fail.
std::u16string utf8_to_utf16(std::string_view bytes);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD. Cannot fail.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace brosk
