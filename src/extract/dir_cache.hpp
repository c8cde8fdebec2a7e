// The folders made during one extraction run, so that each is looked up and created on disk once and a
// clash settled by a free name stays settled for every later entry.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/result.hpp"

namespace brosk {

// Hashes relative paths with a key drawn at random for each cache, so that names chosen by an archive
// cannot pile up in one bucket.
class KeyedPathHash {
 public:
  KeyedPathHash();
  std::size_t operator()(const std::filesystem::path& path) const;

 private:
  std::uint64_t k0_, k1_;
};

// Shared by reference between the threads of one run; every member is safe for concurrent use (one
// mutex, held for the whole of each call, free-name searches included).
class DirCache {
 public:
  explicit DirCache(std::filesystem::path root);
  DirCache(const DirCache&) = delete;
  DirCache& operator=(const DirCache&) = delete;

  const std::filesystem::path& root() const { return root_; }

  // The folder on disk for a relative folder path (as safe_relative_path gives it), creating it and its
  // parents as needed. A folder already there is used as it is; a file or a symbolic link at the name
  // is left alone and the first free name ("docs (2)") is created instead, for this and every later
  // call. The I/O error of a failed creation.
  IoResult<std::filesystem::path> ensure_dir(const std::filesystem::path& rel);

  // The path to write a file at rel to, its parent folders created (ensure_dir), the file not. A plain
  // file there is the answer (it will be replaced); a folder or a symbolic link there gives the first
  // free file name ("a (2).txt"). The I/O error of a failed folder creation.
  IoResult<std::filesystem::path> resolve_output_file(const std::filesystem::path& rel);

  // Where ensure_dir(rel) would make its first folder: the known parent's path and the first component
  // not looked up yet. Nothing when every folder of rel is known (ensure_dir makes nothing).
  std::optional<std::filesystem::path> first_unknown(const std::filesystem::path& rel);
  // Whether folder (a path on disk) is one this cache created, so that everything in it comes from this
  // run.
  bool made(const std::filesystem::path& folder);

 private:
  IoResult<std::filesystem::path> ensure_dir_locked(const std::filesystem::path& rel);

  const std::filesystem::path root_;
  std::mutex mutex_;
  std::unordered_map<std::filesystem::path, std::filesystem::path, KeyedPathHash> folders_;
  std::unordered_set<std::filesystem::path, KeyedPathHash> made_;  // on-disk paths of the folders created
};

}  // namespace brosk
