#include "bin/brosk/app/home_actions.hpp"

#include <fmt/format.h>

#include "bin/brosk/app/home_state.hpp"
#include "bin/brosk/startup/system_integration.hpp"
#include "integration/msi_install.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

void set_status(HomeScreen& home, std::string message, bool ok) {
  home.status_message = std::move(message);
  home.status_ok = ok;
}

}  // namespace

void perform_home_action(App& app, WindowControl& window, BarAction action) {
  auto* home = std::get_if<HomeScreen>(&app.screen);
  if (home == nullptr) return;
  switch (action) {
    case BarAction::Close: window.close(); break;
    case BarAction::Install: {
      if (app.integration == nullptr) break;
      if (auto installed = app.integration->install_per_user())
        set_status(*home, localized("Готово! Пункт «BROSK» уже в контекстному меню.", "Done! “BROSK” is now in the context menu."),
                   true);
      else
        set_status(*home, fmt::format("{}: {}", localized("Не вдалося встановити", "Installation failed"), installed.error()),
                   false);
      break;
    }
    case BarAction::AskUninstall:
      home->confirm_uninstall = true;
      home->status_message.reset();
      break;
    case BarAction::Uninstall: {
      if (app.integration == nullptr) break;
      if (auto removed = app.integration->uninstall_per_user()) {
        home->uninstalled = true;
        set_status(*home, localized("BROSK видалено.", "BROSK was uninstalled."), true);
      } else {
        set_status(*home, fmt::format("{}: {}", localized("Не вдалося видалити", "Uninstall failed"), removed.error()),
                   false);
      }
      break;
    }
    case BarAction::UninstallMsi: {
      const InstallState install = read_install_state();
      if (!install.msi_product_code) break;
      if (auto started = run_msi_uninstall(*install.msi_product_code))
        window.close();
      else
        set_status(*home,
                   fmt::format("{}: {}", localized("Не вдалося запустити msiexec", "Could not start msiexec"),
                               started.error().message()),
                   false);
      break;
    }
    default: break;
  }
}

}  // namespace brosk
