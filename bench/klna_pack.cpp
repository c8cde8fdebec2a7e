// Packing into .klna on generated data: (a) 8 text files of 64 MiB, (b) 20,000 small files. Each is
// packed by our headless driver as a plain ZIP archive, as a .klna container with the writer's key
// derivation cost (262144 KiB, 3 passes) and with a negligible one (so that the container's own cost
// shows apart from the key derivation), and by `7zz a -t7z -mhe=on -p -mx1`, under /usr/bin/time -v, in
// the same run. Prints the median wall time, the output size, the peak memory, and the times over the
// plain ZIP archive's.
//
//   bench_klna_pack [--runs N] [--only a|b]     data under $BROSK_BENCH_DIR or /tmp/brosk-bench-pack
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench_options.hpp"
#include "generated_data.hpp"
#include "timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using brosk::bench::Measure;
using brosk::bench::run_timed;

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& src);
};

}  // namespace

int main(int argc, char** argv) {
  const auto options =
      brosk::bench::read_bench_options(argc, argv, {"bench_klna_pack", "[--only a|b]", 3, "/tmp/brosk-bench-pack"});
  if (!options) return 64;
  const int runs = options->runs;
  const std::string& only = options->only;
  // The same folders as bench_pack_zip, so the data is made once for both.
  const fs::path& base = options->data;
  const auto found = brosk::bench::program_beside_self("bench_brosk_pack");
  if (!found) return 1;
  const fs::path& driver = *found;
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<Workload> workloads = {
      {"a", "(a) 8 text files of 64 MiB", brosk::bench::make_text_files},
      {"b", "(b) 20,000 small files", brosk::bench::make_small_files},
  };
  struct Tool {
    std::string name;
    std::vector<std::string> argv;
    std::string output;
  };
  const std::vector<Tool> tools = {
      {"brosk ZIP", {driver.string(), "--name", "out", "{src}"}, "out.zip"},
      {"brosk .klna", {driver.string(), "--password", "bench", "--klna", "--name", "out", "{src}"}, "out.klna"},
      {"brosk .klna, no KDF",
       {driver.string(), "--password", "bench", "--klna", "--kdf-cost", "8,1,1", "--name", "out", "{src}"},
       "out.klna"},
      {"7zz -t7z -mhe -mx1",
       {"7zz", "a", "-t7z", "-mhe=on", "-pbench", "-mx1", "-mmt=" + cores, "-bd", "-bso0", "{dir}/out.7z", "{src}"},
       "out.7z"},
  };

  fmt::print("{} processors; times are medians of {} runs\n", cores, runs);
  fmt::print("{:<28} {:<20} {:>8} {:>10} {:>9} {:>10}\n", "workload", "tool", "wall s", "size MiB", "peak MiB",
             "time/ZIP");
  for (const auto& w : workloads) {
    if (!only.empty() && only != w.key) continue;
    const fs::path dir = base / w.key;
    const fs::path src = dir / "src";
    if (!fs::exists(src)) {
      fs::create_directories(dir);
      w.make(src);
    }
    fmt::print("{}\n", w.title);
    std::map<std::string, std::vector<Measure>> measures;
    std::map<std::string, std::uint64_t> sizes;
    for (int r = 0; r < runs; ++r) {
      for (const auto& t : tools) {
        std::vector<std::string> cmd;
        for (std::string a : t.argv) {
          if (auto p = a.find("{src}"); p != std::string::npos) a.replace(p, 5, src.string());
          if (auto p = a.find("{dir}"); p != std::string::npos) a.replace(p, 5, dir.string());
          cmd.push_back(a);
        }
        sync();
        auto m = run_timed(cmd, dir / "time.txt");
        const fs::path out = dir / t.output;
        if (!m || !m->ok || !fs::exists(out)) {
          fmt::print(stderr, "{} failed on {}\n", t.name, w.title);
          return 1;
        }
        measures[t.name].push_back(*m);
        sizes[t.name] = fs::file_size(out);
        fs::remove(out);
      }
    }
    auto median = [](std::vector<Measure> v) {
      std::sort(v.begin(), v.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
      return v[v.size() / 2].wall;
    };
    const double zip = median(measures["brosk ZIP"]);
    for (const auto& t : tools) {
      std::uint64_t peak = 0;
      for (const auto& m : measures[t.name]) peak = std::max(peak, m.rss);
      const double wall = median(measures[t.name]);
      fmt::print("{:<28} {:<20} {:>8.2f} {:>10.1f} {:>9.1f} {:>9.2f}x\n", "", t.name, wall,
                 static_cast<double>(sizes[t.name]) / (1 << 20), static_cast<double>(peak) / 1024,
                 zip > 0 ? wall / zip : 0.0);
    }
  }
  return 0;
}
