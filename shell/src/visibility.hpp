// Which commands fit a selection, decided from the names of the selected paths alone.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "com_abi.hpp"
#include "defs.hpp"

namespace brosk::shell {

// Whether the file name of at least one path has the extension (lower case): a numbered-volume suffix
// of three or more digits (".001") is dropped first, once; the extension is then the text after the last
// dot, compared with its ASCII capitals made small. A name whose only dot is its first character, or
// without a dot, has none; a path without a file name (it ends in "..", or is the root) is skipped.
bool any_item_has_extension(std::span<const std::string> paths, std::string_view extension);

// The state of a command by its rule: ECS_ENABLED when the selection fits, else ECS_HIDDEN (a command is
// never shown disabled). An empty selection hides every command.
com::EXPCMDSTATE state_for(VisibilityRule rule, std::span<const std::string> paths);

}  // namespace brosk::shell
