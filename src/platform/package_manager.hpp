// The system's package manager, as far as the Windows 11 menu package needs it: list the current user's
// packages, add one with an external location, remove one. Failures are the package manager's own
// 32-bit failure codes, so that callers judge them the way the system reports them.
//
// On this platform it is an emulation: a store of registered packages in one file under
// $BROSK_ROOT/packages (else $XDG_CONFIG_HOME/brosk/packages), and package files that are small text
// manifests ("Name=", "Version=", "Architecture=", "PublisherId=", "SignerThumbprint=" lines). Adding a
// package needs its signer trusted in the machine's ROOT or TrustedPeople certificate store (the
// emulated registry's SystemCertificates keys). Tests may put a package manager of their own in its place.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace brosk {

// A failing call: its failure code and the description the call left behind (may be empty).
struct PackageCallError {
  std::uint32_t code = 0;
  std::string description;
};
template <class T>
using PackageCallResult = std::expected<T, PackageCallError>;

struct PackageIdentity {
  std::string name;       // the identity Name ("Tarvel.BROSK")
  std::string full_name;  // name, version, architecture and publisher: unique per installed package
};
// One package of a search: its identity, or the failure of reading it.
using FoundPackage = PackageCallResult<PackageIdentity>;

// A finished deployment: a negative extended error code is its failure, with the system's text.
struct DeploymentResult {
  std::int32_t extended_error_code = 0;
  std::string error_text;
};

struct AddPackageOptions {
  std::string external_location_uri;
  bool force_update_from_any_version = false;
  bool defer_registration_when_packages_are_in_use = false;
};

// One package manager object; used by one thread at a time.
class PackageManager {
 public:
  virtual ~PackageManager() = default;
  // The current user's packages in the store's own order.
  virtual PackageCallResult<std::vector<FoundPackage>> find_packages_for_current_user() = 0;
  // Adds or updates the package file; blocks until the deployment has finished.
  virtual PackageCallResult<DeploymentResult> add_package(std::string_view package_uri,
                                                          const AddPackageOptions& options) = 0;
  // Removes the package by its full name; blocks until the deployment has finished.
  virtual PackageCallResult<DeploymentResult> remove_package(std::string_view full_name) = 0;
};

using PackageManagerFactory = std::function<PackageCallResult<std::unique_ptr<PackageManager>>()>;

// A new package manager: the emulated store, or what the factory set for tests makes. Safe for concurrent
// use.
PackageCallResult<std::unique_ptr<PackageManager>> create_package_manager();
// Replaces the package manager for tests; an empty function restores the emulated store.
void set_package_manager_factory_for_testing(PackageManagerFactory factory);

// The system's description of a failure code the package manager reports, or "" for a code it does not
// describe.
std::string package_code_description(std::uint32_t code);

// Failure codes the emulation reports.
inline constexpr std::uint32_t package_open_failed = 0x80073CF0;    // the package file cannot be read
inline constexpr std::uint32_t package_not_found = 0x80073CF1;      // no such package to remove
inline constexpr std::uint32_t package_untrusted_root = 0x800B0109;  // the signer is not trusted
inline constexpr std::uint32_t package_store_failed = 0x80073CF6;   // the store cannot be read or written

}  // namespace brosk
