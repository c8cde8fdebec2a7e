#include "integration/sparse_package.hpp"

#include <charconv>
#include <system_error>
#include <thread>
#include <vector>

#include "core/thread_edge.hpp"
#include "integration/registry_ops.hpp"
#include "locales/preferences.hpp"
#include "platform/fs.hpp"
#include "platform/program_files.hpp"

namespace brosk {
namespace {

constexpr std::uint32_t windows11_build = 22000;
constexpr std::string_view internal_fault = "внутрішня помилка";  // Ukrainian only, shown in every language

// Runs the work on a package thread of its own and waits for it; a thread that cannot be started or
// ends by a fault gives `on_fault`.
template <class T, class Work>
T on_package_thread(Work work, T on_fault) {
  T outcome = on_fault;
  try {
    std::thread thread([&] { outcome = run_at_thread_edge(work, [&] { return on_fault; }); });
    thread.join();
  } catch (const std::system_error&) {
    return on_fault;
  }
  return outcome;
}

PackageResult<std::unique_ptr<PackageManager>> make_manager() {
  auto manager = create_package_manager();
  if (!manager) return std::unexpected(package_error_from_call(manager.error()));
  return std::move(*manager);
}

// The user's packages with the identity name, in the store's order; a failing search, or a package whose
// identity cannot be read, ends it with that failure.
PackageResult<std::vector<PackageIdentity>> find_menu_packages(PackageManager& manager) {
  auto found = manager.find_packages_for_current_user();
  if (!found) return std::unexpected(package_error_from_call(found.error()));
  std::vector<PackageIdentity> ours;
  for (const FoundPackage& package : *found) {
    if (!package) return std::unexpected(package_error_from_call(package.error()));
    if (package->name == menu_package_name) ours.push_back(*package);
  }
  return ours;
}

PackageResult<void> deployed(const PackageCallResult<DeploymentResult>& operation) {
  if (!operation) return std::unexpected(package_error_from_call(operation.error()));
  return check_deployment_result(*operation);
}

}  // namespace

bool is_windows11() {
  const auto text = read_reg_string(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                                    "CurrentBuildNumber");
  if (!text) return false;
  std::string_view digits = *text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
  std::uint32_t build = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), build);
  return error == std::errc() && end == digits.data() + digits.size() && build >= windows11_build;
}

std::optional<SparsePackageFiles> find_sparse_package_files_in(const std::filesystem::path& folder) {
  const std::filesystem::path package = folder / menu_package_file_name;
  if (!is_file_at(package)) return std::nullopt;
  return SparsePackageFiles{package, folder / signing_certificate_file_name, folder};
}

std::optional<SparsePackageFiles> find_sparse_package_files() {
  auto program = own_program_path();
  if (!program || !program->has_parent_path()) return std::nullopt;
  return find_sparse_package_files_in(program->parent_path());
}

bool query_sparse_package() {
  return on_package_thread<bool>(
      [] {
        auto manager = make_manager();
        if (!manager) return false;
        auto found = find_menu_packages(**manager);
        return found && !found->empty();
      },
      false);
}

PackageResult<void> register_sparse_package(const std::filesystem::path& package, const std::filesystem::path& folder) {
  if (!is_file_at(package)) return std::unexpected(PackageError::file_not_found(package));
  const std::string package_uri = package.native();
  const AddPackageOptions options{.external_location_uri = folder.native(),
                                  .force_update_from_any_version = true,
                                  .defer_registration_when_packages_are_in_use = true};
  return on_package_thread<PackageResult<void>>(
      [&]() -> PackageResult<void> {
        auto manager = make_manager();
        if (!manager) return std::unexpected(std::move(manager).error());
        return deployed((*manager)->add_package(package_uri, options));
      },
      std::unexpected(PackageError::message(std::string(internal_fault))));
}

PackageResult<void> unregister_sparse_package() {
  return on_package_thread<PackageResult<void>>(
      []() -> PackageResult<void> {
        auto manager = make_manager();
        if (!manager) return std::unexpected(std::move(manager).error());
        auto found = find_menu_packages(**manager);
        if (!found) return std::unexpected(std::move(found).error());
        for (const PackageIdentity& package : *found) BROSK_TRY(deployed((*manager)->remove_package(package.full_name)));
        return {};
      },
      std::unexpected(PackageError::message(std::string(internal_fault))));
}

bool is_windows11_menu_disabled() {
  auto key = RegKey::open(RegHive::CurrentUser, preferences_key);
  if (!key) return false;
  auto value = key->value("Windows11Menu");
  if (!value) return false;
  // A big-endian number is held by its meaning, so both forms compare as they are.
  return (value->type == RegType::Dword || value->type == RegType::DwordBigEndian) && value->number == 0;
}

void set_windows11_menu_disabled(bool disabled) {
  if (disabled) {
    if (auto key = RegKey::create(RegHive::CurrentUser, preferences_key)) (void)key->set_value("Windows11Menu", RegValue::dword(0));
  } else if (auto key = RegKey::open(RegHive::CurrentUser, preferences_key)) {
    (void)key->delete_value("Windows11Menu");  // switching on with nothing stored changes nothing
  }
}

}  // namespace brosk
