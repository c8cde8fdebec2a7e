// The file-system paths of the file manager's selection.
#pragma once

#include <string>
#include <vector>

#include "com_abi.hpp"

namespace brosk::shell {

// One UTF-8 path for each item that has a file-system path, in the array's order, duplicates kept,
// nothing normalised or checked. A null array gives none; an item that cannot be had or has no
// file-system path (a virtual folder) is skipped without a trace. Each name is read up to its NUL but
// never past 32,768 UTF-16 units; unpaired surrogates become U+FFFD. Cannot fail.
std::vector<std::string> selected_paths(com::IShellItemArray* items);

}  // namespace brosk::shell
