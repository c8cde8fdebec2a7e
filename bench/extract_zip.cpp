// Extraction of three deflate ZIP archives made from generated data: (a) 20,000 small files, (b) 8 files
// of 64 MiB, (c) one file of 1 GiB. Each is extracted by our headless driver (bench_brosk_extract, with
// ISA-L's and zlib's inflate), by `7zz x` and by `unzip`, under /usr/bin/time -v, in the same run.
// Prints the median wall time, the peak memory and each peer's time over ours.
//
//   bench_extract_zip [--runs N] [--only a|b|c]     data under $BROSK_BENCH_DIR or /tmp/brosk-bench-extract
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "generated_data.hpp"
#include "run_quiet.hpp"
#include "timed_run.hpp"

namespace {

using brosk::bench::clear_outputs;
using brosk::bench::Measure;
using brosk::bench::parse_time;
using brosk::bench::run_quiet;
using brosk::bench::write_text_file;

namespace fs = std::filesystem;

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& src);
};

void make_large(const fs::path& src) {
  fs::create_directories(src);
  write_text_file(src / "large.log", 1u << 30, 7);
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else if (a.starts_with("--benchmark")) continue;  // tolerated, for a runner that passes them
    else {
      std::fputs("usage: bench_extract_zip [--runs N] [--only a|b|c]\n", stderr);
      return 64;
    }
  }
  const char* env = std::getenv("BROSK_BENCH_DIR");
  const fs::path base = env ? fs::path(env) : fs::path("/tmp/brosk-bench-extract");
  const fs::path driver = fs::canonical("/proc/self/exe").parent_path() / "bench_brosk_extract";
  if (!fs::exists(driver)) {
    fmt::print(stderr, "missing {}\n", driver.string());
    return 1;
  }

  const std::vector<Workload> workloads = {
      {"a", "(a) 20,000 small files", brosk::bench::make_small_files},
      {"b", "(b) 8 files of 64 MiB", brosk::bench::make_text_files},
      {"c", "(c) one 1 GiB file", make_large},
  };
  struct Tool {
    std::string name;
    std::vector<std::string> argv;  // {zip} and {out} are filled in
  };
  const std::vector<Tool> tools = {
      {"brosk (isal)", {driver.string(), "--inflate", "isal", "{zip}"}},
      {"brosk (zlib)", {driver.string(), "--inflate", "zlib", "{zip}"}},
      {"7zz x", {"7zz", "x", "-y", "-bd", "-bso0", "-o{out}", "{zip}"}},
      {"unzip", {"unzip", "-q", "-o", "{zip}", "-d", "{out}"}},
  };

  fmt::print("{:<24} {:<14} {:>9} {:>10} {:>12}\n", "workload", "tool", "wall s", "peak MiB", "time / ours");
  for (const auto& w : workloads) {
    if (!only.empty() && only != w.key) continue;
    const fs::path dir = base / w.key;
    const fs::path src = dir / "src";
    const fs::path arch_dir = dir / "archive";
    const fs::path zip = arch_dir / "data.zip";
    if (!fs::exists(dir / "ready")) {
      fs::remove_all(dir);
      fs::create_directories(arch_dir);
      w.make(src);
      // Deflate ZIP; 7-Zip's encoder on several threads keeps the set-up short.
      if (run_quiet({"7zz", "a", "-tzip", "-mm=Deflate", "-mx=5", "-mmt=8", "-bd", "-bso0", zip.string(),
               (src / ".").string()}) != 0) {
        fmt::print(stderr, "could not make {}\n", zip.string());
        return 1;
      }
      std::ofstream(dir / "ready") << "1";
    }
    fmt::print("{:<24} archive {:.1f} MiB\n", w.title, static_cast<double>(fs::file_size(zip)) / (1 << 20));

    std::map<std::string, std::vector<Measure>> results;
    for (int r = 0; r < runs; ++r) {
      for (const auto& t : tools) {
        const fs::path out = arch_dir / "out";
        std::vector<std::string> cmd = {"/usr/bin/time", "-v"};
        for (std::string a : t.argv) {
          if (auto p = a.find("{zip}"); p != std::string::npos) a.replace(p, 5, zip.string());
          if (auto p = a.find("{out}"); p != std::string::npos) a.replace(p, 5, out.string());
          cmd.push_back(a);
        }
        const fs::path time_file = dir / "time.txt";
        run_quiet(cmd, time_file);
        auto m = parse_time(time_file);
        if (!m || !m->ok) {
          fmt::print(stderr, "{} failed on {}\n", t.name, w.title);
          return 1;
        }
        results[t.name].push_back(*m);
        clear_outputs(arch_dir, zip);
      }
    }
    auto median = [](std::vector<Measure> v) {
      std::sort(v.begin(), v.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
      return v[v.size() / 2].wall;
    };
    const double ours = median(results["brosk (isal)"]);
    for (const auto& t : tools) {
      const auto& v = results[t.name];
      std::uint64_t peak = 0;
      for (const auto& m : v) peak = std::max(peak, m.rss);
      const double wall = median(v);
      fmt::print("{:<24} {:<14} {:>9.2f} {:>10.1f} {:>11.2f}x\n", "", t.name, wall, static_cast<double>(peak) / 1024,
                 ours > 0 ? wall / ours : 0.0);
    }
  }
  return 0;
}
