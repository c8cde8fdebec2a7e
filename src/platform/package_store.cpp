/*
 * Keeps the registered packages in a tab-separated text file and answers the PackageManager calls
 * from it. Each call loads the file afresh, so no list stays in memory between calls; a change
 * takes the file lock, loads, edits the list and saves it whole, in that order. Trouble with the
 * store comes back as a PackageCallError, while trouble with the package itself comes back inside
 * a DeploymentResult with a negative code. create_package_manager chooses between this store and a
 * factory set for tests, which a mutex guards.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/package_manager.hpp"
#include "platform/registry.hpp"
#include "platform/xdg_folders.hpp"

namespace brosk {
namespace {

struct StoredPackage {
  std::string name;
  std::string full_name;
  std::string architecture;
  std::string external_location;
};

PackageCallError store_error(std::string detail) { return {package_store_failed, std::move(detail)}; }

// An empty BROSK_ROOT counts as unset. The folder may not exist yet: the calls that change the
// store create it.
PackageCallResult<std::filesystem::path> store_folder() {
  if (const char* root = std::getenv("BROSK_ROOT"); root != nullptr && root[0] != '\0')
    return std::filesystem::path(root) / "packages";
  auto config = xdg_config_home();
  if (!config) return std::unexpected(store_error(config.error().message()));
  return *config / "brosk" / "packages";
}

// The parts are views into text, which must outlive them. There is one part more than there are
// separators, and empty ones are kept: "a;" split at ';' gives "a" and "", and an empty text gives
// one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t cut = text.find(separator);
    parts.push_back(text.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    text.remove_prefix(cut + 1);
  }
}

// The store file: one package a line, its fields separated by tabs.
PackageCallResult<std::vector<StoredPackage>> load(const std::filesystem::path& file) {
  auto bytes = read_whole_file(file, 1 << 20);
  if (!bytes) {
    // No file means that nothing has been registered yet, which is an empty list and not an error.
    if (bytes.error().kind() == IoErrorKind::NotFound) return std::vector<StoredPackage>{};
    return std::unexpected(store_error(bytes.error().message()));
  }
  std::vector<StoredPackage> packages;
  for (const std::string_view line : split(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), '\n')) {
    // save ends each line with a newline, so the last part is empty.
    if (line.empty()) continue;
    const auto fields = split(line, '\t');
    // An empty external location still leaves its tab, so such a line has four fields too.
    if (fields.size() != 4) return std::unexpected(store_error("the package store is damaged"));
    packages.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
  }
  return packages;
}

// The caller must hold the StoreLock, because the temporary name is fixed and two writers would
// collide on it. The new list is written beside the old one and then put in its place, so a failed
// write leaves the registered file as it was.
PackageCallResult<void> save(const std::filesystem::path& folder, const std::vector<StoredPackage>& packages) {
  std::string text;
  for (const StoredPackage& p : packages)
    text += p.name + '\t' + p.full_name + '\t' + p.architecture + '\t' + p.external_location + '\n';
  const std::filesystem::path temp = folder / "registered.new";
  (void)remove_file(temp);
  auto file = File::create_new(temp, 0600);
  if (!file) return std::unexpected(store_error(file.error().message()));
  auto written = write_all(*file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // Closing comes before the replacement, so that an error reported only at close still keeps the
  // old file.
  if (written) written = file->close();
  if (written) written = replace_file(temp, folder / "registered");
  if (!written) {
    (void)remove_file(temp);
    return std::unexpected(store_error(written.error().message()));
  }
  return {};
}

// The store's lock, held while a change reads and rewrites the file.
class StoreLock {
 public:
  // The lock sits on a file of its own, because save replaces "registered" and a lock on the
  // replaced file would not keep out a process that opens the new one. flock belongs to the open
  // file, so two threads that each open it exclude each other as well.
  explicit StoreLock(const std::filesystem::path& folder)
      : fd_(::open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Tries two locations with two stores each and stops at the first key that opens. A manifest
// without a SignerThumbprint line leaves the thumbprint empty, which the length test refuses.
bool signer_trusted(std::string_view thumbprint) {
  if (thumbprint.size() != 40) return false;
  for (const char* location : {"SOFTWARE\\Microsoft", "SOFTWARE\\Policies\\Microsoft"})
    for (const char* store : {"ROOT", "TrustedPeople"})
      if (RegKey::open(RegHive::LocalMachine, std::string(location) + "\\SystemCertificates\\" + store +
                                                  "\\Certificates\\" + std::string(thumbprint)))
        return true;
  return false;
}

// The codes passed here have their top bit set, so the cast makes them negative, which marks the
// failure: 0x80073CF1 becomes -2147009295.
DeploymentResult failed(std::uint32_t code, std::string text) {
  return {static_cast<std::int32_t>(code), std::move(text)};
}

class EmulatedPackageManager final : public PackageManager {
 public:
  explicit EmulatedPackageManager(std::filesystem::path folder) : folder_(std::move(folder)) {}

  PackageCallResult<std::vector<FoundPackage>> find_packages_for_current_user() override {
    // Read without the lock, since save swaps in a finished file instead of rewriting this one.
    auto packages = load(folder_ / "registered");
    if (!packages) return std::unexpected(std::move(packages).error());
    std::vector<FoundPackage> found;
    for (const StoredPackage& p : *packages) found.emplace_back(PackageIdentity{p.name, p.full_name});
    return found;
  }

  PackageCallResult<DeploymentResult> add_package(std::string_view package_uri, const AddPackageOptions& options) override {
    auto manifest = read_whole_file(std::filesystem::path(package_uri), 1 << 20);
    if (!manifest)
      return failed(package_open_failed, "The package could not be opened.\r\n" + manifest.error().message());
    StoredPackage package;
    std::string version, publisher, signer;
    for (const std::string_view line : split(std::string_view(reinterpret_cast<const char*>(manifest->data()), manifest->size()), '\n')) {
      const std::size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view key = line.substr(0, eq);
      // The cut is at the first '=', so a later one stays in the value: "Name=a=b" gives "a=b".
      // When a key occurs twice, the last line wins.
      const std::string value(line.substr(eq + 1));
      if (key == "Name") package.name = value;
      if (key == "Version") version = value;
      if (key == "Architecture") package.architecture = value;
      if (key == "PublisherId") publisher = value;
      if (key == "SignerThumbprint") signer = value;
    }
    // These four make up the full name: App, 1.2, x64 and pub give "App_1.2_x64__pub". A missing
    // signer is not refused here but by the trust test below.
    if (package.name.empty() || version.empty() || package.architecture.empty() || publisher.empty())
      return failed(package_open_failed, "The package could not be opened.\r\nThe manifest lacks its identity.");
    if (!signer_trusted(signer))
      return failed(package_untrusted_root, package_code_description(package_untrusted_root));
    package.full_name = package.name + "_" + version + "_" + package.architecture + "__" + publisher;
    package.external_location = options.external_location_uri;

    if (auto made = make_directories(folder_); !made) return std::unexpected(store_error(made.error().message()));
    // Held until the method returns, over load, edit and save; otherwise two changes could start
    // from the same list and the later save would drop the other's.
    const StoreLock lock(folder_);
    if (!lock.held()) return std::unexpected(store_error("the package store cannot be locked"));
    auto packages = load(folder_ / "registered");
    if (!packages) return std::unexpected(std::move(packages).error());
    // A package of the same name and architecture is updated in place.
    std::erase_if(*packages, [&](const StoredPackage& p) {
      // The version is not compared, so 1.0 gives way to 2.0, while an x64 and an arm64 entry
      // stand side by side.
      return p.name == package.name && p.architecture == package.architecture;
    });
    packages->push_back(std::move(package));
    if (auto saved = save(folder_, *packages); !saved) return std::unexpected(std::move(saved).error());
    return DeploymentResult{};
  }

  PackageCallResult<DeploymentResult> remove_package(std::string_view full_name) override {
    if (auto made = make_directories(folder_); !made) return std::unexpected(store_error(made.error().message()));
    const StoreLock lock(folder_);
    if (!lock.held()) return std::unexpected(store_error("the package store cannot be locked"));
    auto packages = load(folder_ / "registered");
    if (!packages) return std::unexpected(std::move(packages).error());
    // The whole full name must match, version included. Without a match the store file is not
    // rewritten.
    if (std::erase_if(*packages, [&](const StoredPackage& p) { return p.full_name == full_name; }) == 0)
      return failed(package_not_found, package_code_description(package_not_found));
    if (auto saved = save(folder_, *packages); !saved) return std::unexpected(std::move(saved).error());
    return DeploymentResult{};
  }

 private:
  std::filesystem::path folder_;
};

std::mutex factory_mutex;
PackageManagerFactory test_factory;

}  // namespace

PackageCallResult<std::unique_ptr<PackageManager>> create_package_manager() {
  {
    const std::lock_guard lock(factory_mutex);
    // The factory runs with the mutex held, so it must not call this function or the setter
    // itself.
    if (test_factory) return test_factory();
  }
  auto folder = store_folder();
  if (!folder) return std::unexpected(std::move(folder).error());
  return std::make_unique<EmulatedPackageManager>(std::move(*folder));
}

void set_package_manager_factory_for_testing(PackageManagerFactory factory) {
  const std::lock_guard lock(factory_mutex);
  test_factory = std::move(factory);
}

std::string package_code_description(std::uint32_t code) {
  switch (code) {
    case package_open_failed: return "The package could not be opened.";
    case package_not_found: return "The package could not be found.";
    case package_untrusted_root:
      return "A certificate chain processed, but terminated in a root certificate which is not trusted by the "
             "trust provider.";
    case package_store_failed: return "The package store could not be read or written.";
    case 0x80070005: return "Access is denied.";
    case 0x800704C7: return "The operation was canceled by the user.";
    default: return "";
  }
}

}  // namespace brosk
