// What the stand-in program (standin_program.cpp) recorded of its start.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brosk::test {

// What the stand-in program was started with.
struct StandinRecord {
  std::vector<std::string> argv;  // argument 0 included
  std::optional<std::string> list;       // the list file's bytes
  std::optional<std::string> list_mode;  // its permission bits in octal
  bool list_refused = false;             // the list file was not a hand-over list file
};
// Waits until the stand-in recording into `folder` has finished, for at most `limit`.
std::optional<StandinRecord> wait_for_record(const std::filesystem::path& folder,
                                             std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace brosk::test
