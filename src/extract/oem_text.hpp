// Entry names stored in the OEM code page of the machine that made the archive.
#pragma once

#include <string>
#include <string_view>

#include "locales/language.hpp"

namespace brosk {

// The bytes as text, read in the OEM code page of the interface language (CP866 for uk, CP852 for pl,
// CP850 for de, fr, it and es, CP437 otherwise); when that conversion fails or yields nothing, read as
// UTF-8 with U+FFFD for every invalid sequence. Empty for empty input. Safe for concurrent use.
std::string oem_to_string(std::string_view bytes);
// The same with the code page of a given language.
std::string oem_to_string_in(UiLanguage language, std::string_view bytes);

}  // namespace brosk
