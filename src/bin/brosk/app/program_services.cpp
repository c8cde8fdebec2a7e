#include "bin/brosk/app/program_services.hpp"

#include "platform/desktop/message_box.hpp"
#include "platform/fs.hpp"
#include "platform/list_file.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

class ProgramServices final : public StartupServices {
 public:
  ProgramServices() : integration_(make_system_integration()) {}

  SystemIntegration& integration() override { return *integration_; }
  IoResult<std::filesystem::path> own_program_path() override { return brosk::own_program_path(); }
  IoResult<std::string> read_list_file(const std::filesystem::path& path) override { return read_regular_file(path); }
  bool is_hand_over_list_file(const std::filesystem::path& path) override { return brosk::is_hand_over_list_file(path); }
  void remove_file(const std::filesystem::path& path) override { (void)brosk::remove_file(path); }
  void show_error_box(const std::string& text) override { brosk::show_error_box(text); }
  std::expected<void, std::string> run_window(LaunchMode mode, Painter painter) override {
    if (!fonts_) fonts_ = make_system_font_locator();
    WindowEnvironment environment;
    environment.integration = integration_.get();
    environment.fonts = fonts_.get();
    return brosk::run_window(std::move(mode), painter, environment);
  }

 private:
  std::unique_ptr<SystemIntegration> integration_;
  std::unique_ptr<FontLocator> fonts_;
};

}  // namespace

std::unique_ptr<StartupServices> make_program_services() { return std::make_unique<ProgramServices>(); }

}  // namespace brosk
