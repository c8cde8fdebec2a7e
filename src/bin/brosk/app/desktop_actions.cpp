/*
 * Forwards the screens' desktop requests to the platform functions, keeping only the window
 * handle.
 */
#include "bin/brosk/app/desktop_actions.hpp"

#include "platform/desktop/desktop_open.hpp"

namespace brosk {
namespace {

class SystemDesktop final : public DesktopActions {
 public:
  explicit SystemDesktop(std::optional<NativeWindow> window) : window_(window) {}
  void show_in_folder(const std::filesystem::path& item) override { (void)show_in_file_manager(item); }
  IoResult<void> open(const std::string& target) override { return open_with_default_program(target); }
  // Without a window the lookup is skipped. The `brosk::` qualifier is needed because this
  // method's name hides the free function.
  bool caps_lock_on() override { return window_ && brosk::caps_lock_on(*window_); }

 private:
  std::optional<NativeWindow> window_;
};

}  // namespace

std::shared_ptr<DesktopActions> system_desktop(std::optional<NativeWindow> window) {
  return std::make_shared<SystemDesktop>(window);
}

}  // namespace brosk
