// The library's texts in the user's interface language: the language index, its three error messages
// and the error box that shows them.
#pragma once

#include <string_view>

namespace brosk::shell {

// A message as written where it is shown: its Ukrainian and its English form (the English one is also
// its key in the library's message table).
struct ShellMessage {
  std::string_view uk;
  std::string_view en;
};

inline constexpr ShellMessage cannot_locate_program{"Не вдалося визначити розташування brosk.",
                                                    "Could not locate brosk."};
inline constexpr ShellMessage cannot_pass_list{"Не вдалося передати список файлів", "Could not pass the file list"};
inline constexpr ShellMessage cannot_start{"Не вдалося запустити", "Could not start"};

// The interface language, 0 to 6 in the order uk, en, de, fr, it, es, pl: the Language preference when
// it is exactly one of the seven codes, else the system's interface language. Read anew on every call
// (never cached); cannot fail.
unsigned read_ui_language();

// The message in the current language: the Ukrainian or English form for uk and en, the table's
// translation for the other five, the English form when the table has no row for it. Cannot fail.
std::string_view translate_message(ShellMessage message);

// Shows a modal error box captioned "BROSK" and returns when the user has closed it; without a display
// the text goes to standard error.
void show_error(std::string_view text);

}  // namespace brosk::shell
