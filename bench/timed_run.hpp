// One timed run of a program under /usr/bin/time -v: its wall time, peak memory and success; medians and
// clearing outputs between runs.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "run_quiet.hpp"

namespace brosk::bench {

struct Measure {
  double wall = 0;        // seconds
  std::uint64_t rss = 0;  // KiB
  bool ok = false;
};

// The figures /usr/bin/time -v wrote into `file`, or nothing when it holds none.
inline std::optional<Measure> parse_time(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  Measure m;
  bool have_wall = false;
  while (std::getline(in, line)) {
    if (auto p = line.find("Elapsed (wall clock) time"); p != std::string::npos) {
      const std::string v = line.substr(line.rfind(' ') + 1);
      double total = 0;
      std::size_t start = 0;
      for (;;) {
        const auto colon = v.find(':', start);
        total = total * 60 + std::stod(v.substr(start, colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
      }
      m.wall = total;
      have_wall = true;
    } else if (line.find("Maximum resident set size") != std::string::npos) {
      m.rss = std::stoull(line.substr(line.rfind(' ') + 1));
    } else if (line.find("Exit status: 0") != std::string::npos) {
      m.ok = true;
    }
  }
  if (!have_wall) return std::nullopt;
  return m;
}

// Runs argv under /usr/bin/time -v (its report goes to time_file) and reads the figures.
inline std::optional<Measure> run_timed(const std::vector<std::string>& argv, const std::filesystem::path& time_file) {
  std::vector<std::string> cmd = {"/usr/bin/time", "-v"};
  cmd.insert(cmd.end(), argv.begin(), argv.end());
  run_quiet(cmd, time_file);
  return parse_time(time_file);
}

// The median wall time of the runs (0 for none).
inline double median_wall(std::vector<Measure> runs) {
  std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
  return runs.empty() ? 0 : runs[runs.size() / 2].wall;
}

// Removes everything in folder but `keep`, and lets the written data reach the disk before the next run.
inline void clear_outputs(const std::filesystem::path& folder, const std::filesystem::path& keep) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path() != keep) std::filesystem::remove_all(e.path());
  sync();
}

}  // namespace brosk::bench
