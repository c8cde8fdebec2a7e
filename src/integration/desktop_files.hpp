// The texts of the files the desktop reads to know the program: its desktop entry, the MIME type of
// .klna files, and the file-manager scripts of the current user's "BROSK" submenu. Pure functions.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

inline constexpr std::string_view desktop_entry_file_name = "brosk.desktop";
inline constexpr std::string_view mime_package_file_name = "brosk.xml";
inline constexpr std::string_view klna_mime_type = "application/x-klna";
// The folder of the scripts submenu, below the file manager's scripts folder.
inline constexpr std::string_view script_folder_name = "BROSK";

// The desktop entry: the program opens every archive kind it reads (and .klna) with its `unpack` verb.
// InvalidInput when the program's path is not UTF-8 or holds a control character, which no desktop entry
// can carry; every other path is quoted so that it stays one argument, whatever it holds.
IoResult<std::string> desktop_entry_text(const std::filesystem::path& program);

// The shared-mime-info package defining the .klna type, its name in the seven interface languages.
std::string mime_package_text();

// A script that starts the program with the verb and the selected items as absolute paths (the file
// manager may pass names relative to the folder it shows). The program's path is quoted for the shell,
// so any path stays one argument.
std::string file_manager_script_text(const std::filesystem::path& program, std::string_view verb);

// Whether a file's text is one of the files above, as this program writes them (they carry a mark), so
// that unregistering removes its own files and nothing else.
bool is_our_desktop_file(std::string_view text);

}  // namespace brosk
