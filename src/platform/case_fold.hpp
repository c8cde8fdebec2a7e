// Letter case beyond ASCII, for names that are compared without regard to it: the registry's key and
// value names (upper-cased, as the system's registry compares them) and the clash keys of extracted
// files (lower-cased, as extraction asks). One set of Unicode case tables for both.
#pragma once

#include <string>
#include <string_view>

namespace brosk {

// The text with every character mapped by Unicode simple case mapping to upper (or lower) case: ASCII
// always, beyond it wherever the C library's UTF-8 tables know the character, whatever locale the
// process runs in. Bytes that are not well-formed UTF-8 are kept as they are. Safe for concurrent use.
std::string unicode_upper(std::string_view text);
std::string unicode_lower(std::string_view text);

}  // namespace brosk
