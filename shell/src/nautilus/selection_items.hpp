// The file manager's selection in the form the commands read it: an item array whose items give their
// file-system path, or none for an item that has no local path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "com_abi.hpp"

namespace brosk::shell {

// A new item array (reference count 1) over the paths in selection order; null when there is no memory.
// These objects stand on the file manager's side of the interface: they are not counted as objects of
// the library. Safe for concurrent use.
com::IShellItemArray* make_selection_items(std::vector<std::optional<std::string>> paths);

}  // namespace brosk::shell
