// Handing the selection to the program: it is started beside this library with the chosen command's verb
// and the selected paths, or with a list file when the paths are many. Nothing is waited for and nothing
// is reported to the caller; every failure is shown to the user in an error box.
#pragma once

#include <string_view>

#include "com_abi.hpp"

namespace brosk::shell {

// Starts the program with the verb and the selection's paths, or shows one error: "Could not locate
// brosk." when the library's folder is unknown, "Could not pass the file list" with the system's error
// when the list file cannot be written (the program is then not started), "Could not start" with the
// program's path and the system's error when it cannot be executed. An empty selection does nothing.
//
// The paths go on the program's argument vector, or, when their lengths in UTF-8 bytes plus 3 each add
// up to more than 30,000, into a list file (one path a line) passed as "--list" and its path. The list
// file is written into the user's private temporary folder, created exclusively; the program deletes it,
// never this library. A path that cannot be one line of a list file (it holds a line feed, or ends in a
// carriage return that the reader would take for part of a line ending) keeps the whole selection on the
// argument vector, however long. Runs on the caller's thread and returns without waiting.
void hand_over(std::string_view verb, com::IShellItemArray* items);

}  // namespace brosk::shell
