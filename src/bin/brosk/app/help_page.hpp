// The help page of the interface language: one HTML page per language, carried by the program. A page of
// the expected name beside the program wins; otherwise the program's own copy is written into the user's
// private temporary folder and opened from there with the desktop's default program.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "bin/brosk/app/app.hpp"
#include "core/result.hpp"
#include "locales/language.hpp"

namespace brosk {

// The page the build carries for the language (complete UTF-8 HTML).
std::string_view help_page(UiLanguage language);

// "BROSK-Help.html" for Ukrainian, "BROSK-Help-<code>.html" for the others: the name looked for beside
// the program.
std::string help_name_beside_program(UiLanguage language);
// "BROSK-Help-1.9.0.html", "BROSK-Help-1.9.0-<code>.html": the name of the copy in the temporary folder.
std::string help_copy_name(UiLanguage language);

// The file to open: the page of that name beside the program when it is a file (links followed; a folder
// does not count), opened as it is; otherwise the copy in `temp_folder`, written only when it is missing
// or its bytes differ from `page`. The copy is written to a new file of its own (never through a link)
// and renamed over the old one, so a reader never sees half a page. Fails with the write's error.
IoResult<std::filesystem::path> prepare_help_page(UiLanguage language, const std::filesystem::path& program_folder,
                                                  const std::filesystem::path& temp_folder, std::string_view page);

// The how-to card's click: the page of the current language through prepare_help_page (the program's
// folder and the user's private temporary folder), opened with the desktop's default program. Every
// failure is reported through `report` as "Could not open help:" and a line with the error's text.
void open_help_page(DesktopActions& desktop, const std::function<void(const std::string&)>& report);

}  // namespace brosk
