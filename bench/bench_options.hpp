// The command line the peer-comparing benchmarks share (--runs N, --only KEY, their data folder under
// $BROSK_BENCH_DIR) and the driver programs they find beside themselves.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace brosk::bench {

struct BenchOptions {
  int runs = 3;
  std::string only;            // one workload's key, or empty for all
  std::filesystem::path data;  // $BROSK_BENCH_DIR, else the benchmark's own default folder
};

// What one benchmark calls itself and its defaults; `options` is its usage after "[--runs N] ".
struct BenchUsage {
  const char* program;
  const char* options;
  int runs;
  const char* data;
};

// Reads --runs N and --only KEY and tolerates --benchmark* (for a runner that passes them);
// `extra(name, value)` may take a further "--name VALUE" option and says whether it did. Nothing,
// with the usage on standard error, for an argument nobody takes (the caller exits with 64).
template <class Extra>
std::optional<BenchOptions> read_bench_options(int argc, char** argv, const BenchUsage& usage, Extra extra) {
  BenchOptions o;
  o.runs = usage.runs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      o.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--only" && i + 1 < argc)
      o.only = argv[++i];
    else if (i + 1 < argc && extra(std::string_view(a), argv[i + 1]))
      ++i;
    else if (a.starts_with("--benchmark"))
      continue;
    else {
      fmt::print(stderr, "usage: {} [--runs N] {}\n", usage.program, usage.options);
      return std::nullopt;
    }
  }
  const char* env = std::getenv("BROSK_BENCH_DIR");
  o.data = env ? std::filesystem::path(env) : std::filesystem::path(usage.data);
  return o;
}

inline std::optional<BenchOptions> read_bench_options(int argc, char** argv, const BenchUsage& usage) {
  return read_bench_options(argc, argv, usage, [](std::string_view, const char*) { return false; });
}

// The program `name` in this program's own folder, or nothing (named on standard error) when it is
// not there: the drivers are built beside the benchmarks.
inline std::optional<std::filesystem::path> program_beside_self(const char* name) {
  const std::filesystem::path p = std::filesystem::canonical("/proc/self/exe").parent_path() / name;
  if (!std::filesystem::exists(p)) {
    fmt::print(stderr, "missing {}\n", p.string());
    return std::nullopt;
  }
  return p;
}

}  // namespace brosk::bench
