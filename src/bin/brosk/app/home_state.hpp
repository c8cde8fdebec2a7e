// What the Home screen reads of the installation, and the texts it shows for it.
#pragma once

#include <string>

#include "bin/brosk/app/button_bar_rules.hpp"

namespace brosk {

// The registered copy as the system reports it: installed when both the library and the program it
// names exist; the MSI product code only for an installed copy. Cannot fail.
InstallState read_install_state();

// "Installed · version 1.9.0" (with " · MSI, for all users" or " · MSI" for an MSI copy), or "Not
// installed in the context menu".
std::string install_status_text(const InstallState& install);

}  // namespace brosk
