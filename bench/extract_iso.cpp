// Extraction of ISO 9660 images (Rock Ridge and Joliet, made by xorriso) of 1 GiB of generated log-like
// text: (a) 16,384 files of 1 to 128 KiB, (b) four files of 256 MiB. Each is extracted by our headless
// driver (bench_brosk_extract), by `xorriso -osirrox on -extract` and by `bsdtar -xf`, under
// /usr/bin/time -v, in the same run. Prints the median wall time, the peak memory and each peer's time
// over ours.
//
//   bench_extract_iso [--runs N] [--only a|b]        data under $BROSK_BENCH_DIR or /tmp/brosk-bench-iso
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

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& src);
};

void make_many(const fs::path& src) { make_log_tree(src, 16384); }

void make_large(const fs::path& src) {
  fs::create_directories(src);
  for (int i = 0; i < 4; ++i) write_text_file(src / fmt::format("large-{}.log", i), 256u << 20, 50 + i);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options =
      brosk::bench::read_bench_options(argc, argv, {"bench_extract_iso", "[--only a|b]", 3, "/tmp/brosk-bench-iso"});
  if (!options) return 64;
  const auto driver = brosk::bench::program_beside_self("bench_brosk_extract");
  if (!driver) return 1;

  const std::vector<Workload> workloads = {
      {"a", "(a) 16,384 files", make_many},
      {"b", "(b) 4 files of 256 MiB", make_large},
  };
  const std::vector<PeerTool> tools = {
      {"brosk", {driver->string(), "{archive}"}},
      {"xorriso", {"xorriso", "-osirrox", "on", "-indev", "{archive}", "-extract", "/", "{out}"}},
      {"bsdtar -xf", {"bsdtar", "-xof", "{archive}", "-C", "{out}"}},
  };

  fmt::print("{:<24} {:<12} {:>9} {:>10} {:>12}\n", "workload", "tool", "wall s", "peak MiB", "time / ours");
  for (const auto& w : workloads) {
    if (!options->only.empty() && options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path image_dir = dir / "image";
    const fs::path image = image_dir / "data.iso";
    if (!fs::exists(dir / "ready")) {
      fs::remove_all(dir);
      fs::create_directories(image_dir);
      w.make(dir / "src");
      if (run_quiet({"xorriso", "-as", "mkisofs", "-R", "-J", "-o", image.string(), (dir / "src").string()}) != 0) {
        fmt::print(stderr, "could not make {}\n", image.string());
        return 1;
      }
      fs::remove_all(dir / "src");
      std::ofstream(dir / "ready") << "1";
    }
    fmt::print("{:<24} image {:.1f} MiB\n", w.title, static_cast<double>(fs::file_size(image)) / (1 << 20));

    auto results = run_peers(tools, image, image_dir, options->runs);
    if (!results) return 1;
    print_peers(tools, *results, 24);
  }
  return 0;
}
