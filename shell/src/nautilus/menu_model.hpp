// The file manager's menu for a selection, worked out through the command objects as any host would:
// the root's state and title, then each sub-command that is not hidden, in table order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "com_abi.hpp"
#include "com_ref.hpp"

namespace brosk::shell {

struct MenuCommand {
  std::string name;   // unique among the file manager's items: "BROSK::" and the canonical name
  std::string label;  // the title in the user's language
  com::GUID canonical_name;
};

struct MenuModel {
  std::string name;   // "BROSK::menu"
  std::string label;  // the root's title
  std::vector<MenuCommand> commands;
};

// A new root command made through the library's class object, or null when that fails.
com::ComRef<com::IExplorerCommand> make_root_command();

// The menu for the selection: nothing when the root is hidden or cannot answer, else its title and the
// sub-commands whose state is enabled (a command that fails to answer is left out).
std::optional<MenuModel> build_menu(com::IExplorerCommand* root, com::IShellItemArray* items);

// Invokes the root's sub-command of that canonical name on the selection; false when there is none.
// The commands are made anew for the call and released after it, so that a menu item the file manager
// keeps holds no object of the library.
bool invoke_command(const com::GUID& canonical_name, com::IShellItemArray* items);

}  // namespace brosk::shell
