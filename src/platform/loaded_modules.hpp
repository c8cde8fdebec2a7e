// The code loaded into the process: which file a piece of code came from, and the functions the process
// itself exports.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace brosk {

// The absolute path of the loaded program or library that holds the given address of code, with links
// resolved (a library loaded through a link in another folder is the file the link names), or the name
// it was loaded under when that cannot be resolved any more. Nothing when the address belongs to no
// loaded file or the file was loaded under a name that is not absolute (its folder then depends on a
// current folder that may have changed since). Safe for concurrent use.
std::optional<std::filesystem::path> module_file_of(const void* code_address);

// The address of a function that some loaded file exports under this C name (the program first, then
// the libraries in load order), or null. Safe for concurrent use.
void* exported_function(const char* name);

}  // namespace brosk
