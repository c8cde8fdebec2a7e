// LZH extraction against `lhasa`, in the same run: 256 MiB of generated text in files of 1 MiB,
// archived by `lha` with -lh5-, level 2 headers. Each tool runs as its own process (ours re-runs this
// program in its extract mode, which calls the LZH branch the way the driver does) into a fresh folder.
// Prints median wall times and the peer's time over ours.
//
//   bench_extract_lzh [--runs N] [--mib M]
#include <cstdio>

#include "branch_extract.hpp"
#include "formats/lzh/extract_lzh.hpp"
#include "text_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk::bench;

int extract_mode(const fs::path& archive, const fs::path& dest) {
  return extract_through(archive, dest, [](auto& input, auto& request, auto& progress, auto& guard) {
    return brosk::extract_lzh(input, request, guard, progress);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  const TextBench b = prepare_text_bench(argc, argv, "lzh");
  const fs::path archive = b.work / "text.lzh";
  // Level 2, then -lh5-; the archiver keeps the paths as given.
  std::vector<std::string> add{"lha", "a2o5q", archive.string()};
  for (const auto& item : fs::recursive_directory_iterator(b.source)) {
    if (item.is_regular_file()) add.push_back(item.path().string());
  }
  if (run_quiet(add) != 0) {
    std::fprintf(stderr, "lha could not make the archive\n");
    return 1;
  }
  const fs::path scratch = b.work / "out";
  std::vector<double> ours, peer;
  for (int r = 0; r < b.runs; ++r) {
    ours.push_back(seconds_of({b.self, "--extract", archive.string(), scratch.string()}, scratch));
    peer.push_back(seconds_of({"lhasa", "xqw=" + scratch.string(), archive.string()}, scratch));
  }
  const double o = median(ours), p = median(peer);
  std::printf("LZH -lh5-: %llu MiB of text in %llu files, archive %.1f MiB\n", static_cast<unsigned long long>(b.mib),
              static_cast<unsigned long long>(b.mib), static_cast<double>(fs::file_size(archive)) / (1 << 20));
  std::printf("  brosk   %8.3f s  %7.1f MiB/s\n", o, static_cast<double>(b.mib) / o);
  std::printf("  lhasa   %8.3f s  %7.1f MiB/s  %.2fx ours\n", p, static_cast<double>(b.mib) / p, p / o);
  fs::remove_all(b.work);
  return 0;
}
