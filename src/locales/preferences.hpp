// The user's string preferences, stored under the current user's key Software\BROSK\Preferences.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brosk {

inline constexpr std::string_view preferences_key = "Software\\BROSK\\Preferences";

// The text of the named REG_SZ preference without its trailing NUL characters (possibly empty), or nothing
// when the key or the value is missing, the value has another type, cannot be read, or needs more than 128
// bytes as UTF-16 with its terminator (so 64 characters or more count as absent). Safe for concurrent use.
std::optional<std::string> read_pref_string(std::string_view name);

}  // namespace brosk
