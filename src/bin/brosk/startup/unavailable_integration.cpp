#include "bin/brosk/startup/system_integration.hpp"

namespace brosk {
namespace {

class UnavailableIntegration final : public SystemIntegration {
 public:
  std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path&) override { return {}; }
  IntegrationResult register_shell_integration(ShellScope, const std::filesystem::path&,
                                               const std::filesystem::path&) override {
    return missing();
  }
  IntegrationResult unregister_shell_integration(ShellScope) override { return missing(); }
  std::optional<SparsePackageFiles> find_sparse_package_files(const std::filesystem::path&) override {
    return {};
  }
  bool is_windows11() override { return false; }
  bool is_windows11_menu_disabled() override { return false; }
  IntegrationResult register_sparse_package(const std::filesystem::path&, const std::filesystem::path&) override {
    return missing();
  }
  std::optional<bool> query_sparse_package() override { return {}; }
  IntegrationResult unregister_sparse_package() override { return missing(); }
  bool is_certificate_trusted_everywhere(std::string_view) override { return false; }
  IntegrationResult request_trust_certificate(const std::filesystem::path&) override { return missing(); }
  IntegrationResult request_untrust_certificate(std::string_view) override { return missing(); }
  IntegrationResult trust_certificate_now(const std::filesystem::path&) override { return missing(); }
  IntegrationResult untrust_certificate_now(std::string_view) override { return missing(); }
  IntegrationResult install_per_user() override { return missing(); }
  IntegrationResult uninstall_per_user() override { return missing(); }

 private:
  static IntegrationResult missing() {
    return std::unexpected(std::string("system integration is not available in this build"));
  }
};

}  // namespace

std::unique_ptr<SystemIntegration> make_unavailable_integration() {
  return std::make_unique<UnavailableIntegration>();
}

}  // namespace brosk
