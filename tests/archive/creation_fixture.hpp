// The tree that ZIP creation tests pack, the input list the pack job would build for it, and the peer
// checks every archive written from it must pass.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inputs/input_walk.hpp"

namespace brosk::test {

// Writes <parent>/tree: an empty folder, an empty file, a file of exactly 1 MiB, 3.5 MiB of text and
// noise, a 2 MiB random .jpg, a nested file, a non-ASCII name and, last in the sorted order, an empty
// folder after every file. Returns the tree's path.
std::filesystem::path write_creation_tree(const std::filesystem::path& parent);

// The inputs of one selected folder as the pack job builds them: its own record, then the walk.
std::vector<InputEntry> inputs_of_folder(const std::filesystem::path& folder);

// Runs `7zz t`, `unzip -t`, `python3 -m zipfile -t` and `bsdtar -x` (the extracted tree compared with
// `diff -r` against `source_parent`), with the password where one is given. Adds a failure for every
// peer that disagrees; skips (or fails, when tools are required) when a tool is missing.
void expect_peers_accept(const std::filesystem::path& archive, const std::filesystem::path& source_parent,
                         const std::optional<std::string>& password = std::nullopt);

}  // namespace brosk::test
