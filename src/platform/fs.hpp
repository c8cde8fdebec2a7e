// File-system operations beyond open files: metadata, directories, moves that never replace, and a
// recursive delete that never follows links.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brosk {

enum class FileType : std::uint8_t { Regular, Directory, Symlink, Other };

struct FileMetadata {
  FileType type = FileType::Other;
  std::uint64_t size = 0;      // bytes; for a link, the length of its target text
  std::uint64_t modified = 0;  // 100-ns ticks since 1601-01-01 UTC (0 for times before 1601)
  unsigned permissions = 0;    // the mode's permission bits (07777)
};

// Metadata of the item a path names, following symbolic links (a dangling link fails with NotFound).
// Safe for concurrent use.
IoResult<FileMetadata> file_metadata(const std::filesystem::path& path);
// Whether the path names a regular file, links followed; any failure is false. Safe for concurrent use.
bool is_file_at(const std::filesystem::path& path);
// The absolute path with every link, "." and ".." resolved (the item must exist), or the system's error.
IoResult<std::filesystem::path> canonical_path(const std::filesystem::path& path);
// Metadata of the item itself: a symbolic link reports FileType::Symlink. Safe for concurrent use.
IoResult<FileMetadata> symlink_metadata(const std::filesystem::path& path);

// Creates one directory; AlreadyExists when anything (a dangling link included) has the name, NotFound
// when the parent is missing. Never follows a link at the name. Safe for concurrent use.
IoResult<void> create_new_directory(const std::filesystem::path& path, unsigned mode = 0777);

// Creates the directory and every missing parent; an existing directory (or a link to one) is success,
// anything else at a name fails with AlreadyExists. Safe for concurrent use.
IoResult<void> make_directories(const std::filesystem::path& path, unsigned mode = 0777);

// Deletes an empty directory; fails (the system's "not empty" error) when anything is in it.
IoResult<void> remove_empty_directory(const std::filesystem::path& path);

// Makes a symbolic link at `link` holding `target`; AlreadyExists when anything has the name.
IoResult<void> make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);
// The target text of a symbolic link; InvalidInput when the item is not a link.
IoResult<std::filesystem::path> read_link(const std::filesystem::path& path);

// The whole content of a regular file (links followed); InvalidInput for anything else, InvalidData when
// it is larger than `limit` bytes.
IoResult<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path,
                                                    std::uint64_t limit = std::uint64_t{1} << 30);

// Renames from to to, replacing a file at to. Only for files the program owns at both names (its own
// desktop files); every output the user sees is moved with rename_no_replace.
IoResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes a non-directory item (a link is deleted, never its target). Safe for concurrent use.
IoResult<void> remove_file(const std::filesystem::path& path);

// Deletes the item at path: a directory with everything below it, anything else as a file. Symbolic
// links met anywhere are deleted as links; their targets are never entered. Goes on past failures and
// returns the first error (NotFound when nothing is at path). Safe for concurrent use on distinct trees.
IoResult<void> remove_tree(const std::filesystem::path& path);

// Renames from to to, failing with AlreadyExists when anything has the name to; never replaces. Where
// the file system cannot rename without replacing, a file is moved by a hard link and an unlink, and a
// directory by renaming it over an empty placeholder directory created exclusively at to. Safe for
// concurrent use.
IoResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes rename_no_replace take its fallback path as if the file system had no exclusive rename. For tests.
void set_rename_fallback_for_testing(bool force);

// The id of the running process.
std::uint32_t process_id();

}  // namespace brosk
