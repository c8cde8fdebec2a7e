// The program's version, as the Home header, the help copy and the uninstall entry show it.
#pragma once

#include <string_view>

namespace brosk {

inline constexpr std::string_view program_version = "1.9.0";

}  // namespace brosk
