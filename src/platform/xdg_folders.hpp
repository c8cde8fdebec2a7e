// The user's base folders as the XDG base-directory rules define them.
#pragma once

#include <filesystem>

#include "core/result.hpp"

namespace brosk {

// $HOME, else the home folder of the user's password entry; NotFound when neither is known. Read on every
// call; safe for concurrent use.
IoResult<std::filesystem::path> home_folder();
// $XDG_CONFIG_HOME when it is an absolute path (a relative one is invalid and ignored), else ~/.config.
IoResult<std::filesystem::path> xdg_config_home();
// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
IoResult<std::filesystem::path> xdg_data_home();
// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
IoResult<std::filesystem::path> xdg_cache_home();

}  // namespace brosk
