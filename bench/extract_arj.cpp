// ARJ extraction against `arj x`, in the same run: 256 MiB of generated text in files of 1 MiB,
// archived once by the archiver with its default method (1) and with its fastest one (4). Each tool
// runs as its own process (ours re-runs this program in its extract mode, which calls the ARJ branch
// the way the driver does) into a fresh folder. Prints median wall times and the peer's time over ours.
//
//   bench_extract_arj [--runs N] [--mib M]
#include <cstdio>

#include "branch_extract.hpp"
#include "formats/arj/extract_arj.hpp"
#include "text_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk::bench;

int extract_mode(const fs::path& archive, const fs::path& dest) {
  return extract_through(archive, dest, [](auto& input, auto& request, auto& progress, auto& guard) {
    return brosk::extract_arj(input, request, progress, guard);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  const TextBench b = prepare_text_bench(argc, argv, "arj");
  for (const int method : {1, 4}) {
    const fs::path archive = b.work / fmt::format("text-m{}.arj", method);
    // The archiver expands the wildcard itself and keeps the path below the root.
    if (run_quiet({"arj", "a", "-r", "-y", fmt::format("-m{}", method), archive.string(), (b.source / "*").string()}) != 0) {
      std::fprintf(stderr, "arj could not make the archive\n");
      return 1;
    }
    const fs::path scratch = b.work / "out";
    std::vector<double> ours, peer;
    for (int r = 0; r < b.runs; ++r) {
      ours.push_back(seconds_of({b.self, "--extract", archive.string(), scratch.string()}, scratch));
      peer.push_back(seconds_of({"arj", "x", "-y", archive.string(), scratch.string() + "/"}, scratch));
    }
    const double o = median(ours), p = median(peer);
    std::printf("ARJ method %d: %llu MiB of text in %llu files, archive %.1f MiB\n", method,
                static_cast<unsigned long long>(b.mib), static_cast<unsigned long long>(b.mib),
                static_cast<double>(fs::file_size(archive)) / (1 << 20));
    std::printf("  brosk   %8.3f s  %7.1f MiB/s\n", o, static_cast<double>(b.mib) / o);
    std::printf("  arj x   %8.3f s  %7.1f MiB/s  %.2fx ours\n", p, static_cast<double>(b.mib) / p, p / o);
  }
  fs::remove_all(b.work);
  return 0;
}
