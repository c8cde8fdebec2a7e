// The desktop's light or dark preference for applications.
#pragma once

namespace brosk {

enum class ColorScheme { NoPreference, Dark, Light };

// The desktop's colour-scheme setting: the desktop portal's appearance setting when a session bus is
// there, else the GNOME interface setting when its schema is installed; NoPreference when neither can
// be read or the user stated none. Never starts a bus; waits at most half a second for the portal. Call
// it on the window thread.
ColorScheme desktop_color_scheme();

}  // namespace brosk
