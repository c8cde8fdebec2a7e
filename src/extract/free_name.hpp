// Free names for results moved into place, and the folder name for a multi-entry archive.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brosk {

// The first path in folder that nothing occupies (metadata without following links cannot be read; a
// dangling link counts as taken): the name itself, else "<stem> (k).<extension>" for k = 2, 3, … A file
// name splits at its last dot unless that dot is its first character; a folder name never splits; an empty
// extension keeps its dot ("a." gives "a (2)."). Never fails. Safe for concurrent use.
std::filesystem::path free_name_in(const std::filesystem::path& folder, std::string_view name, bool is_directory);

// The error of a move that met a taken name ten times: kind Other, "could not find a free name" in the
// interface language at the time it is made.
IoError no_free_name_error();

// Moves source into folder under the first free name derived from name, by a rename that never replaces;
// returns the final path. A rename failing with AlreadyExists (the name was taken in between) is tried again
// with the next free name, at most ten attempts in all, then no_free_name_error(); any other rename error
// is returned at once, the source left where it was. Safe for concurrent use.
IoResult<std::filesystem::path> move_to_free_name(const std::filesystem::path& source,
                                                  const std::filesystem::path& folder, std::string_view name,
                                                  bool is_directory);

// move_to_free_name with its rename step given, so tests can stage a name being taken between the test
// and the rename.
using RenameNoReplace = std::function<IoResult<void>(const std::filesystem::path&, const std::filesystem::path&)>;
IoResult<std::filesystem::path> move_to_free_name_with(const RenameNoReplace& rename,
                                                       const std::filesystem::path& source,
                                                       const std::filesystem::path& folder, std::string_view name,
                                                       bool is_directory);

// The folder name for the entries of an archive with several top-level entries: the file name without its
// archive extension ("photos.zip", "photos.TGZ" and "photos.tar.xz" give "photos"); a name without an
// extension ("notes", ".gz") stays as it is. Empty only for an empty name.
std::string archive_stem(std::string_view file_name);

}  // namespace brosk
