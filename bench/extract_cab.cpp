// CAB extraction against `cabextract`, in the same run: 256 MiB of generated text in files of 1 MiB,
// made into an MSZIP cabinet by `gcab -z`. Each tool runs as its own process (ours re-runs this
// program in its extract mode, which calls the CAB branch the way the driver does) into a fresh folder.
// Prints median wall times and the peer's time over ours.
//
//   bench_extract_cab [--runs N] [--mib M]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/progress/job_progress.hpp"
#include "formats/cab/extract_cab.hpp"
#include "formats/extract_guard.hpp"
#include "text_tree.hpp"
#include "volumes/archive_reader.hpp"
#include "volumes/progress_reader.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brosk::bench;

int extract_mode(const fs::path& archive, const fs::path& dest) {
  auto reader = brosk::open_archive_reader(archive);
  if (!reader) return 2;
  brosk::ExtractRequest request;
  request.destination = dest;
  fs::create_directories(dest);
  brosk::JobProgress progress;
  const std::uint64_t total = *(*reader)->length();
  brosk::ExtractGuard guard(dest, total);
  request.guard = &guard;
  progress.start_stage(total);
  brosk::ProgressReader input(**reader, progress);
  auto r = brosk::extract_cab(input, request, guard, progress);
  if (!r) std::fprintf(stderr, "%s\n", brosk::display_archive_error(r.error()).c_str());
  return r ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  int runs = 5;
  std::uint64_t mib = 256;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--mib") mib = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path work = fs::temp_directory_path() / fmt::format("brosk-bench-cab-{}", getpid());
  const fs::path source = work / "text";
  write_text_tree(source, mib << 20, 1 << 20);
  const fs::path archive = work / "text.cab";
  std::vector<std::string> add{"gcab", "-c", "-z", "-n", archive.string()};
  for (const auto& item : fs::recursive_directory_iterator(source)) {
    if (item.is_regular_file()) add.push_back(item.path().string());
  }
  if (run_quiet(add) != 0) {
    std::fprintf(stderr, "gcab could not make the cabinet\n");
    return 1;
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  const fs::path scratch = work / "out";
  std::vector<double> ours, peer;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(seconds_of({self, "--extract", archive.string(), scratch.string()}, scratch));
    peer.push_back(seconds_of({"cabextract", "-q", "-d", scratch.string(), archive.string()}, scratch));
  }
  const double o = median(ours), p = median(peer);
  std::printf("CAB MSZIP: %llu MiB of text in %llu files, cabinet %.1f MiB\n", static_cast<unsigned long long>(mib),
              static_cast<unsigned long long>(mib), static_cast<double>(fs::file_size(archive)) / (1 << 20));
  std::printf("  brosk       %8.3f s  %7.1f MiB/s\n", o, static_cast<double>(mib) / o);
  std::printf("  cabextract  %8.3f s  %7.1f MiB/s  %.2fx ours\n", p, static_cast<double>(mib) / p, p / o);
  fs::remove_all(work);
  return 0;
}
