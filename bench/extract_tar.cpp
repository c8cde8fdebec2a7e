// Extraction of compressed TAR archives of many files, made from 1 GiB of generated log-like text in
// 16,384 files of 1 to 128 KiB: (gz) made by pigz, (zst) by zstd, (xz) by xz, and (tar) the plain
// archive for reference. Each is extracted by our headless driver (bench_brosk_extract), by
// `bsdtar -xf` and by GNU `tar -xf` (both told not to restore owners, which we never do), under
// /usr/bin/time -v, in the same run. Prints the median wall time, the peak memory and each peer's
// time over ours.
//
//   bench_extract_tar [--runs N] [--only gz|zst|xz|tar]   data under $BROSK_BENCH_DIR or /tmp/brosk-bench-tar
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_options.hpp"
#include "generated_data.hpp"
#include "peer_runs.hpp"
#include "run_quiet.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk::bench;

constexpr int file_count = 16384;

struct Workload {
  std::string key;
  std::string title;
  std::string file;                   // the archive's name
  std::vector<std::string> compress;  // argument vector that makes it from data.tar, or empty
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = brosk::bench::read_bench_options(
      argc, argv, {"bench_extract_tar", "[--only gz|zst|xz|tar]", 3, "/tmp/brosk-bench-tar"});
  if (!options) return 64;
  const auto driver = brosk::bench::program_beside_self("bench_brosk_extract");
  if (!driver) return 1;

  const fs::path tarball = options->data / "data.tar";
  if (!fs::exists(options->data / "ready")) {
    fs::remove_all(options->data);
    fs::create_directories(options->data);
    make_log_tree(options->data / "src", file_count);
    if (run_quiet({"tar", "-cf", tarball.string(), "-C", (options->data / "src").string(), "."}) != 0) {
      fmt::print(stderr, "could not make {}\n", tarball.string());
      return 1;
    }
    fs::remove_all(options->data / "src");
    std::ofstream(options->data / "ready") << "1";
  }

  const std::vector<Workload> workloads = {
      {"gz", "tar.gz (pigz)", "data.tar.gz", {"pigz", "-k", "-p", "8", "-6"}},
      {"zst", "tar.zst", "data.tar.zst", {"zstd", "-q", "-k", "-T8", "-3"}},
      {"xz", "tar.xz", "data.tar.xz", {"xz", "-k", "-T8", "-6"}},
      {"tar", "tar (plain)", "data.tar", {}},
  };
  const std::vector<PeerTool> tools = {
      {"brosk", {driver->string(), "{archive}"}},
      {"bsdtar -xf", {"bsdtar", "-xof", "{archive}", "-C", "{out}"}},
      {"tar -xf", {"tar", "--no-same-owner", "-xf", "{archive}", "-C", "{out}"}},
  };

  fmt::print("{:<18} {:<12} {:>9} {:>10} {:>12}\n", "workload", "tool", "wall s", "peak MiB", "time / ours");
  for (const auto& w : workloads) {
    if (!options->only.empty() && options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path archive = dir / w.file;
    if (!fs::exists(archive)) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      if (w.compress.empty()) {
        fs::copy_file(tarball, archive);
      } else {
        std::vector<std::string> argv = w.compress;
        argv.push_back(tarball.string());
        const fs::path made = tarball.string() + archive.extension().string();
        if (run_quiet(argv) != 0 || !fs::exists(made)) {
          fmt::print(stderr, "could not make {}\n", archive.string());
          return 1;
        }
        fs::rename(made, archive);
      }
    }
    fmt::print("{:<18} archive {:.1f} MiB of {:.1f} MiB\n", w.title,
               static_cast<double>(fs::file_size(archive)) / (1 << 20),
               static_cast<double>(fs::file_size(tarball)) / (1 << 20));

    auto results = run_peers(tools, archive, dir, options->runs);
    if (!results) return 1;
    print_peers(tools, *results, 18);
  }
  return 0;
}
