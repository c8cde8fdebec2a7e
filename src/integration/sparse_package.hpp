// The Windows 11 menu package: a signed sparse package, BROSK.msix beside the program, registered for the
// current user with the program's folder as its external location, so that the short context menu of
// Windows 11 offers the archiver's commands; and the user's choice to switch it off. Every call to the
// package manager runs on a thread of its own, which the caller waits for.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "integration/package_error.hpp"

namespace brosk {

inline constexpr std::string_view menu_package_name = "Tarvel.BROSK";
inline constexpr std::string_view menu_package_file_name = "BROSK.msix";
inline constexpr std::string_view signing_certificate_file_name = "brosk-signing.cer";

// True on Windows 11: the machine's CurrentBuildNumber is a whole decimal number (one leading "+"
// allowed) of at least 22000 that fits 32 bits. Any failure reads as false. Safe for concurrent use.
bool is_windows11();

struct SparsePackageFiles {
  std::filesystem::path package;      // known to be a regular file
  std::filesystem::path certificate;  // not checked
  std::filesystem::path folder;       // the program's folder
};
// The two files beside the program; nothing when the package file is not there as a regular file (links
// followed) or the program's own path is unknown.
std::optional<SparsePackageFiles> find_sparse_package_files();
// The same for a given folder.
std::optional<SparsePackageFiles> find_sparse_package_files_in(const std::filesystem::path& folder);

// Whether a package named exactly "Tarvel.BROSK" is registered for the user; every failure gives false.
bool query_sparse_package();
// Registers the package file with the folder as its external location. FileNotFound (and no thread)
// when the package is not a regular file; every other failure as the package manager reports it.
PackageResult<void> register_sparse_package(const std::filesystem::path& package, const std::filesystem::path& folder);
// Removes every package named "Tarvel.BROSK", in the order found; the first failure ends it and leaves
// the rest. None registered is success.
PackageResult<void> unregister_sparse_package();

// Whether the user switched the menu off: the preference Windows11Menu holds the number 0.
bool is_windows11_menu_disabled();
// Stores the choice: 0 for off, no value for on. Failures are ignored.
void set_windows11_menu_disabled(bool disabled);

}  // namespace brosk
