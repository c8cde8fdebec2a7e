// The layering rules of src/ checked against cmake/subsystems.cmake: every folder's includes reach only
// folders listed before it and named in its DEPS, and every DEPS entry is included somewhere.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brosk::test {

struct Subsystem {
  std::string folder;             // relative to src/, "/" between levels
  std::vector<std::string> deps;  // as DEPS names them
};

// The brosk_subsystem calls of the CMake text in their order (comments left out).
std::vector<Subsystem> parse_subsystems(std::string_view cmake);

// One source file: its path relative to src/ and the quoted includes it names that are files of src/.
struct SourceFile {
  std::string path;
  std::vector<std::string> includes;
};

// What breaks the rules, one line each (empty: none). A file no subsystem owns is a problem unless its
// folder is one of `tops` (programs above every library). A subsystem whose folder holds no .cpp or .c
// file of its own is a placeholder: its DEPS are not checked.
std::vector<std::string> layering_problems(const std::vector<Subsystem>& subsystems,
                                           const std::vector<SourceFile>& files,
                                           const std::vector<std::string>& tops);

// Every .cpp, .c, .hpp and .h file under src_root with its includes that name files under src_root.
std::vector<SourceFile> read_sources(const std::filesystem::path& src_root);

}  // namespace brosk::test
