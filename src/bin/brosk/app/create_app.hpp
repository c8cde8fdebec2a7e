// Building the App once its window exists: fonts, theme, title bar, logo, and the first screen of the
// launch mode.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "bin/brosk/app/app.hpp"
#include "bin/brosk/look/theme.hpp"
#include "bin/brosk/startup/launch_mode.hpp"
#include "bin/brosk/startup/system_integration.hpp"
#include "platform/desktop/font_locator.hpp"

struct ImGuiContext;

namespace brosk {

// Starts the job of a request for the App; none: start_job (job_start.hpp).
using JobStarter = std::function<void(App& app, WindowControl& window, JobRequest request)>;

// What the window shell offers the App at its creation.
struct CreationContext {
  ImGuiContext* context = nullptr;
  std::optional<NativeWindow> window;  // when the desktop gives one
  RedrawHandle redraw;
  WindowControl* control = nullptr;
  // Makes a painter texture of straight-alpha RGBA pixels; nothing when it cannot.
  std::function<std::optional<TextureId>(const std::uint8_t* pixels, int width, int height)> make_texture;
  FontLocator* fonts = nullptr;
  SystemIntegration* integration = nullptr;
  SystemThemeSource theme_source = desktop_theme_source();
  JobStarter start_job;
  std::shared_ptr<DesktopActions> desktop;  // none: the system's (desktop_actions.hpp)
};

// The Home screen's compact-menu state: not that system, else enabled or not and whether the package
// file is there.
std::pair<Win11MenuState, bool> win11_menu_state(SystemIntegration& integration);

// Builds the App on the window thread. Cannot fail: missing fonts, a refused title bar or logo are
// skipped.
std::unique_ptr<App> create_app(const CreationContext& creation, LaunchMode mode);

}  // namespace brosk
