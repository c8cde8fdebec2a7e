// Timing BROSK and its peer tools on one archive in the same run: each tool's command with the archive
// and an output folder filled in, the runs, and the table of medians, peak memory and ratios to ours.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>

#include "timed_run.hpp"

namespace brosk::bench {

struct PeerTool {
  std::string name;               // the first tool is ours: the others' ratios are to it
  std::vector<std::string> argv;  // "{archive}" and "{out}" are filled in
};

using PeerResults = std::map<std::string, std::vector<Measure>>;

// Flushes pending writes and gives the disk a second to finish them.
inline void settle_disk() {
  ::sync();
  std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Runs every tool `runs` times in turn on `archive`, each into folder/out, and clears the folder but
// the archive after each run. Nothing (with the failing tool named on standard error) when a run fails.
// Each round starts with the next tool, and every run waits until the previous output's deletion has
// reached the disk: the kernel's write-back of a deleted 1 GiB tree otherwise slows whichever run comes
// next (by up to a third), which was always ours.
inline std::optional<PeerResults> run_peers(const std::vector<PeerTool>& tools, const std::filesystem::path& archive,
                                            const std::filesystem::path& folder, int runs) {
  PeerResults results;
  for (int r = 0; r < runs; ++r) {
    for (std::size_t i = 0; i < tools.size(); ++i) {
      const PeerTool& t = tools[(i + static_cast<std::size_t>(r)) % tools.size()];
      settle_disk();
      const std::filesystem::path out = folder / "out";
      std::filesystem::create_directories(out);
      std::vector<std::string> cmd;
      for (std::string a : t.argv) {
        if (auto p = a.find("{archive}"); p != std::string::npos) a.replace(p, 9, archive.string());
        if (auto p = a.find("{out}"); p != std::string::npos) a.replace(p, 5, out.string());
        cmd.push_back(a);
      }
      auto m = run_timed(cmd, folder / "time.txt");
      std::filesystem::remove(folder / "time.txt");
      if (!m || !m->ok) {
        fmt::print(stderr, "{} failed on {}\n", t.name, archive.string());
        return std::nullopt;
      }
      results[t.name].push_back(*m);
      clear_outputs(folder, archive);
    }
  }
  return results;
}

// One line per tool: the median wall time, the peak memory and its time over ours.
inline void print_peers(const std::vector<PeerTool>& tools, const PeerResults& results, int indent) {
  const double ours = median_wall(results.at(tools.front().name));
  for (const PeerTool& t : tools) {
    const auto& v = results.at(t.name);
    std::uint64_t peak = 0;
    for (const auto& m : v) peak = std::max(peak, m.rss);
    const double wall = median_wall(v);
    fmt::print("{:<{}} {:<12} {:>9.2f} {:>10.1f} {:>11.2f}x\n", "", indent, t.name, wall,
               static_cast<double>(peak) / 1024, ours > 0 ? wall / ours : 0.0);
  }
}

}  // namespace brosk::bench
