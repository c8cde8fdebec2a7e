// The program's error box: the messages that belong to no screen of the window (the command line's, a
// help page that cannot be opened).
#pragma once

#include <string>

namespace brosk {

// Shows a modal box with no owner window, captioned "BROSK" (in every language), with the error icon and
// the text (line breaks kept), and returns when the user has closed it. Where no box can be shown (no
// display), the text and a line break go to standard error instead, so that it is never lost. Call it on
// the main thread.
void show_error_box(const std::string& text);

}  // namespace brosk
