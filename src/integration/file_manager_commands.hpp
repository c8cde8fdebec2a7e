// The five commands of the "BROSK" submenu as the current user's file-manager scripts offer them: the
// verb each starts the program with and its title in every interface language.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "locales/language.hpp"

namespace brosk {

struct FileManagerCommand {
  std::string_view verb;
  std::array<std::string_view, std::size(all_languages)> titles;  // by UiLanguage
};

// In submenu order.
std::span<const FileManagerCommand> file_manager_commands();

// The title in the interface language.
std::string_view command_title(const FileManagerCommand& command);

}  // namespace brosk
