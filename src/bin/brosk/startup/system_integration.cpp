#include "bin/brosk/startup/system_integration.hpp"

#include "integration/certificate_trust.hpp"
#include "integration/per_user_install.hpp"
#include "integration/shell_registration.hpp"

namespace brosk {
namespace {

IntegrationResult from(const InstallResult<void>& result) {
  if (result) return {};
  return std::unexpected(display_install_error(result.error()));
}

template <class T>
IntegrationResult from(const PackageResult<T>& result) {
  if (result) return {};
  return std::unexpected(package_error_text(result.error()));
}

bool machine(ShellScope scope) { return scope == ShellScope::Machine; }

class ProgramIntegration final : public SystemIntegration {
 public:
  std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path& folder) override {
    return brosk::find_shell_dll(folder);
  }
  IntegrationResult register_shell_integration(ShellScope scope, const std::filesystem::path& program,
                                               const std::filesystem::path& library) override {
    return from(brosk::register_shell_integration(machine(scope), program, library));
  }
  IntegrationResult unregister_shell_integration(ShellScope scope) override {
    return from(brosk::unregister_shell_integration(machine(scope)));
  }
  std::optional<SparsePackageFiles> find_sparse_package_files(const std::filesystem::path& folder) override {
    return find_sparse_package_files_in(folder);
  }
  bool is_windows11() override { return brosk::is_windows11(); }
  bool is_windows11_menu_disabled() override { return brosk::is_windows11_menu_disabled(); }
  IntegrationResult register_sparse_package(const std::filesystem::path& package,
                                            const std::filesystem::path& program_folder) override {
    return from(brosk::register_sparse_package(package, program_folder));
  }
  std::optional<bool> query_sparse_package() override { return brosk::query_sparse_package(); }
  IntegrationResult unregister_sparse_package() override { return from(brosk::unregister_sparse_package()); }
  bool is_certificate_trusted_everywhere(std::string_view thumbprint) override {
    return brosk::is_certificate_trusted_everywhere(thumbprint);
  }
  IntegrationResult request_trust_certificate(const std::filesystem::path& certificate,
                                              std::string_view thumbprint) override {
    return from(brosk::request_trust_certificate(certificate, thumbprint));
  }
  IntegrationResult request_untrust_certificate(std::string_view thumbprint) override {
    return from(brosk::request_untrust_certificate(thumbprint));
  }
  IntegrationResult trust_certificate_now(const std::filesystem::path& certificate) override {
    return from(brosk::trust_certificate_now(certificate));
  }
  IntegrationResult untrust_certificate_now(std::string_view thumbprint) override {
    return from(brosk::untrust_certificate_now(thumbprint));
  }
  IntegrationResult install_per_user() override {
    auto installed = brosk::install_per_user();
    if (installed) return {};
    return std::unexpected(display_install_error(installed.error()));
  }
  IntegrationResult uninstall_per_user() override { return from(brosk::uninstall_per_user()); }
};

}  // namespace

std::unique_ptr<SystemIntegration> make_system_integration() { return std::make_unique<ProgramIntegration>(); }

}  // namespace brosk
