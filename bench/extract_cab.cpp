// CAB extraction against `cabextract`, in the same run: 256 MiB of generated text in files of 1 MiB,
// made into an MSZIP cabinet by `gcab -z`. Each tool runs as its own process (ours re-runs this
// program in its extract mode, which calls the CAB branch the way the driver does) into a fresh folder.
// Prints median wall times and the peer's time over ours.
//
//   bench_extract_cab [--runs N] [--mib M]
#include <cstdio>

#include "branch_extract.hpp"
#include "formats/cab/extract_cab.hpp"
#include "text_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk::bench;

int extract_mode(const fs::path& archive, const fs::path& dest) {
  return extract_through(archive, dest, [](auto& input, auto& request, auto& progress, auto& guard) {
    return brosk::extract_cab(input, request, guard, progress);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  const TextBench b = prepare_text_bench(argc, argv, "cab");
  const fs::path archive = b.work / "text.cab";
  std::vector<std::string> add{"gcab", "-c", "-z", "-n", archive.string()};
  for (const auto& item : fs::recursive_directory_iterator(b.source)) {
    if (item.is_regular_file()) add.push_back(item.path().string());
  }
  if (run_quiet(add) != 0) {
    std::fprintf(stderr, "gcab could not make the cabinet\n");
    return 1;
  }
  const fs::path scratch = b.work / "out";
  std::vector<double> ours, peer;
  for (int r = 0; r < b.runs; ++r) {
    ours.push_back(seconds_of({b.self, "--extract", archive.string(), scratch.string()}, scratch));
    peer.push_back(seconds_of({"cabextract", "-q", "-d", scratch.string(), archive.string()}, scratch));
  }
  const double o = median(ours), p = median(peer);
  std::printf("CAB MSZIP: %llu MiB of text in %llu files, cabinet %.1f MiB\n", static_cast<unsigned long long>(b.mib),
              static_cast<unsigned long long>(b.mib), static_cast<double>(fs::file_size(archive)) / (1 << 20));
  std::printf("  brosk       %8.3f s  %7.1f MiB/s\n", o, static_cast<double>(b.mib) / o);
  std::printf("  cabextract  %8.3f s  %7.1f MiB/s  %.2fx ours\n", p, static_cast<double>(b.mib) / p, p / o);
  fs::remove_all(b.work);
  return 0;
}
