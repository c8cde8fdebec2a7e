// Temporary names beside a target, and the guard that removes what is left at one.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "core/result.hpp"
#include "platform/file.hpp"

namespace brosk {

// folder joined with "~brosk-<process id>-<n>.<extension>", n taken from a process-wide counter that
// only grows, so no two calls in one process give the same name. Creates nothing (to create the item, use
// create_temp_dir_in or create_temp_file_in, which pass over names already taken). Safe for concurrent use.
std::filesystem::path temp_path_in(const std::filesystem::path& folder, std::string_view extension);

// Holds the path of a temporary item and removes whatever is at it when the guard ends (return, error or
// unwinding), unless dismissed. Move-only; a moved-from guard is disarmed, and moving onto an armed guard
// first removes that guard's item. Not safe for concurrent use.
class TempDirGuard {
 public:
  TempDirGuard() = default;
  explicit TempDirGuard(std::filesystem::path path) : path_(std::move(path)) {}
  ~TempDirGuard();
  TempDirGuard(TempDirGuard&& other) noexcept : path_(std::exchange(other.path_, std::nullopt)) {}
  TempDirGuard& operator=(TempDirGuard&& other) noexcept;
  TempDirGuard(const TempDirGuard&) = delete;
  TempDirGuard& operator=(const TempDirGuard&) = delete;

  bool armed() const { return path_.has_value(); }
  // The guarded path; empty when disarmed.
  std::filesystem::path path() const { return path_.value_or(std::filesystem::path()); }

 private:
  friend void remove_temp_dir(TempDirGuard& guard);
  friend std::optional<std::filesystem::path> dismiss_temp_dir_guard(TempDirGuard& guard);
  std::optional<std::filesystem::path> path_;
};

// Disarms the guard and removes what is at its path: a directory with everything below it, anything else
// (a file, a link) as a file. Links are never followed. Nothing there, or a disarmed guard: nothing.
// Errors are ignored; what cannot be deleted stays behind under its temporary name.
void remove_temp_dir(TempDirGuard& guard);
// Disarms the guard without removing anything (the item has been moved into place); returns the path it
// held, if any.
std::optional<std::filesystem::path> dismiss_temp_dir_guard(TempDirGuard& guard);

// Creates a new directory at a temporary name ("dir") in folder and guards it. A name at which anything
// already exists, a link included, is skipped for the next number; nothing is ever created through a
// link. Fails with the creation error (e.g. NotFound for a missing folder), or with "could not find a
// free name" after many taken names. Safe for concurrent use.
IoResult<TempDirGuard> create_temp_dir_in(const std::filesystem::path& folder);

// A new file at a temporary name, open for writing, and its guard; the file is closed before the guard
// removes it.
struct TempFile {
  TempDirGuard guard;
  File file;
};
// Creates a new file at a temporary name with the extension in folder, under the same rules as
// create_temp_dir_in.
IoResult<TempFile> create_temp_file_in(const std::filesystem::path& folder, std::string_view extension = "part");

}  // namespace brosk
