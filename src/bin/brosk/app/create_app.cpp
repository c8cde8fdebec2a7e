/*
 * Assembles the App in dependent steps: fonts and theme go into the ImGui context first, then the
 * window's handles are copied in, then the launch mode picks the screen. A job launch starts its
 * job or stores the request, an add launch opens the form, and a home launch shows the
 * installation state. The launch mode is taken by value and its contents are moved into the App.
 */
#include "bin/brosk/app/create_app.hpp"

#include <imgui.h>

#include "actions/archive_names.hpp"
#include "bin/brosk/app/desktop_actions.hpp"
#include "bin/brosk/app/job_start.hpp"
#include "bin/brosk/app/logo.hpp"
#include "bin/brosk/app/operation_title.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/title_bar.hpp"
#include "locales/preferences.hpp"
#include "platform/desktop/window_chrome.hpp"
#include "platform/program_files.hpp"

namespace brosk {

std::pair<Win11MenuState, bool> win11_menu_state(SystemIntegration& integration) {
  if (!integration.is_windows11()) return {Win11MenuState::NotWindows11, false};
  // A query that fails counts as NotEnabled.
  const Win11MenuState state =
      integration.query_sparse_package().value_or(false) ? Win11MenuState::Enabled : Win11MenuState::NotEnabled;
  // Without a known program path the search gets an empty folder path.
  auto program = own_program_path();
  const bool files = integration.find_sparse_package_files(program ? program->parent_path() : std::filesystem::path())
                         .has_value();
  return {state, files};
}

std::unique_ptr<App> create_app(const CreationContext& creation, LaunchMode mode) {
  if (creation.fonts != nullptr) install_fonts(creation.context, *creation.fonts);
  apply_theme(creation.context, theme_from_preference(read_pref_string("Theme")), creation.theme_source);

  // ImGui::GetIO works on the current context, so the new one is made current for this change and
  // the caller's is put back afterwards.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(creation.context);
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;  // buttons and toggles by keyboard too
  ImGui::SetCurrentContext(previous);

  auto app = std::make_unique<App>();
  app->redraw = creation.redraw;
  app->window = creation.window;
  app->desktop = creation.desktop ? creation.desktop : system_desktop(creation.window);
  app->integration = creation.integration;
  if (app->window) color_title_bar_from_theme(*x11_window_chrome(*app->window));
  if (creation.make_texture) app->logo = creation.make_texture(logo_pixels().data(), logo_size, logo_size);
  app->title = home_title();
  app->screen = ProgressScreen{};

  if (auto* job = std::get_if<JobLaunch>(&mode)) {
    app->title = operation_title(job->request);
    // Without a WindowControl no job can be started here, so the request is kept in the App.
    // Otherwise a supplied starter takes precedence over start_job.
    if (creation.control == nullptr)
      app->request = std::move(job->request);
    else if (creation.start_job)
      creation.start_job(*app, *creation.control, std::move(job->request));
    else
      start_job(*app, *creation.control, std::move(job->request), std::nullopt);
  } else if (auto* add = std::get_if<AddLaunch>(&mode)) {
    FormScreen form;
    // The name is derived from the paths before they are moved into the request below; swapping
    // the two would leave it an emptied list.
    form.archive_name = default_archive_name(add->paths);
    app->screen = std::move(form);
    app->title = add_form_title();
    app->request = FormPackRequest{PackOptions{}, std::move(add->paths), false};
  } else {
    HomeScreen home;
    if (creation.integration != nullptr)
      std::tie(home.win11_state, home.win11_files) = win11_menu_state(*creation.integration);
    // std::get throws if the mode holds another alternative, so a new launch kind needs its own
    // branch above.
    home.confirm_uninstall = std::get<HomeLaunch>(mode).confirm_uninstall;
    app->screen = std::move(home);
  }
  return app;
}

}  // namespace brosk
