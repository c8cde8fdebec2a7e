// What the program asks of system integration: installing for the user, registering the context menu,
// the compact-menu package and its certificate trust. The command line and the Home screen reach them
// only through this interface, so that they are tested without touching the system.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "integration/sparse_package.hpp"

namespace brosk {

enum class ShellScope { CurrentUser, Machine };

// Success, or the failure's text in the interface language.
using IntegrationResult = std::expected<void, std::string>;

// Every operation runs on the calling thread and may block on the system; implementations need not be
// safe for concurrent use.
class SystemIntegration {
 public:
  virtual ~SystemIntegration() = default;

  // The shell library in the folder, or nothing when it is not there.
  virtual std::optional<std::filesystem::path> find_shell_dll(const std::filesystem::path& folder) = 0;
  virtual IntegrationResult register_shell_integration(ShellScope scope, const std::filesystem::path& program,
                                                       const std::filesystem::path& library) = 0;
  virtual IntegrationResult unregister_shell_integration(ShellScope scope) = 0;

  // The package files beside the program (in its folder), or nothing when the package is not there.
  virtual std::optional<SparsePackageFiles> find_sparse_package_files(const std::filesystem::path& folder) = 0;
  // Whether the system has the compact context menu that the package serves.
  virtual bool is_windows11() = 0;
  // Whether the user switched the compact-menu entry off.
  virtual bool is_windows11_menu_disabled() = 0;
  virtual IntegrationResult register_sparse_package(const std::filesystem::path& package,
                                                    const std::filesystem::path& program_folder) = 0;
  // Whether the package is registered for the user; nothing when that cannot be told.
  virtual std::optional<bool> query_sparse_package() = 0;
  virtual IntegrationResult unregister_sparse_package() = 0;

  // Whether the certificate is trusted in all three stores it needs.
  virtual bool is_certificate_trusted_everywhere(std::string_view thumbprint) = 0;
  // Trust or untrust through an elevated copy of the program, waiting for it. A certificate file is trusted
  // only when it is the certificate of the thumbprint the user named (and the build's signer).
  virtual IntegrationResult request_trust_certificate(const std::filesystem::path& certificate,
                                                      std::string_view thumbprint) = 0;
  virtual IntegrationResult request_untrust_certificate(std::string_view thumbprint) = 0;
  // The same in this process (the elevated copy's work).
  virtual IntegrationResult trust_certificate_now(const std::filesystem::path& certificate) = 0;
  virtual IntegrationResult untrust_certificate_now(std::string_view thumbprint) = 0;

  virtual IntegrationResult install_per_user() = 0;
  virtual IntegrationResult uninstall_per_user() = 0;
};

// The program's integration with the system (src/integration).
std::unique_ptr<SystemIntegration> make_system_integration();

}  // namespace brosk
