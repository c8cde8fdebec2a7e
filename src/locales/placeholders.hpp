// Messages with values: numbered placeholders and count phrases with the plural form of each language.
#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/io_error.hpp"
#include "core/utf8.hpp"
#include "locales/localized.hpp"

namespace brosk {

// Display texts of the values a message may hold. A type becomes displayable by an overload of
// display_text in namespace brosk.
inline std::string display_text(std::string_view text) { return std::string(text); }
inline std::string display_text(const std::string& text) { return text; }
inline std::string display_text(const char* text) { return text; }
// A path's bytes as text; bytes that are not UTF-8 show as U+FFFD.
inline std::string display_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }
inline std::string display_text(const IoError& error) { return error.message(); }
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string display_text(T number) {
  return std::to_string(number);
}

template <class T>
concept Displayable = requires(const T& value) {
  { display_text(value) } -> std::convertible_to<std::string>;
};

// The template with, for i = 0, 1, … in this order, every "{i}" replaced by args[i]. Each step scans the
// whole text left to right and does not rescan what it inserts, but later steps do scan it. A placeholder
// without an argument, "{}" and any other brace text stay as they are. Cannot fail.
std::string fill_placeholders(std::string_view text, std::span<const std::string> args);

template <Displayable... Args>
std::string fill_placeholders(std::string_view text, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return std::string(text);
  } else {
    const std::string texts[] = {display_text(args)...};
    return fill_placeholders(text, std::span<const std::string>(texts));
  }
}

// The Ukrainian forms of a noun (one, few, many) and the English ones (singular, plural).
struct UkForms {
  std::string_view one, few, many;
};
struct EnForms {
  std::string_view singular, plural;
};

// n in plain decimal, a blank and the noun in the form the interface language asks for: "3 files",
// "22 файли". The table languages take their forms from the translation of "singular|plural", split at
// "|"; past the last form the last one is used; without a translation the English forms are. Cannot fail.
std::string format_count(std::uint64_t n, UkForms uk, EnForms en);
// The same in a given language, with the forms of the table languages looked up in `maps`.
std::string format_count_in(UiLanguage language, const TranslationMaps& maps, std::uint64_t n, UkForms uk,
                            EnForms en);

}  // namespace brosk
