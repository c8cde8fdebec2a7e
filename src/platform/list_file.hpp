// The list file through which the context-menu library hands a long selection to the program: UTF-8
// text, one path a line, named brosk-list-<process id>-<nanoseconds since 1970>.txt and written directly
// into the user's private temporary folder (user_temp.hpp). Both sides use these definitions, so the
// program deletes only files that the library wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

inline constexpr std::string_view list_file_prefix = "brosk-list-";
inline constexpr std::string_view list_file_extension = ".txt";

// "brosk-list-<pid>-<nanoseconds>.txt", both numbers in plain decimal.
std::string list_file_name(std::uint32_t process_id, std::uint64_t nanoseconds);
// Whether a file name has exactly that form: the prefix, one or more ASCII digits, a hyphen, one or more
// ASCII digits and the extension (case-sensitive).
bool is_list_file_name(std::string_view name);

// Whether the path names a hand-over list file: an item that is itself a regular file (not a link to
// one), has a list-file name, and sits directly in the user's temporary folder (compared after resolving
// both folders). Any failure to tell counts as no. Safe for concurrent use.
bool is_hand_over_list_file(const std::filesystem::path& path);

// The whole content of a regular file. A folder, a pipe, a device or a socket is refused (with the
// system's error for a folder and InvalidInput otherwise) without waiting on it. Safe for concurrent use.
IoResult<std::string> read_regular_file(const std::filesystem::path& path);

}  // namespace brosk
