// 7z extraction against `7zz x` (its default threads) and `bsdtar -xf`, in the same run: a LZMA2 archive
// of a few large text files (1 GiB unless --mib says otherwise) and one of 20,000 small files, both made
// once by 7zz; the large one also as a single block (-mmt=1, one LZMA2 stream, which no tool can split
// over threads). Each tool runs as its own process into a fresh folder (ours re-runs this program in its
// extract mode, which calls the 7z branch as the driver does). Prints median wall times and each peer's
// time over ours.
//
//   bench_extract_7z [--runs N] [--mib M] [--files F]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "formats/sevenzip/extract_7z.hpp"
#include "text_tree.hpp"
#include "volumes/archive_reader.hpp"
#include "progress/progress_reader.hpp"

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
  progress.start_stage(total);
  brosk::ProgressReader input(**reader, progress);
  auto r = brosk::extract_7z(input, request, std::nullopt, progress, guard);
  if (!r) std::fprintf(stderr, "%s\n", brosk::display_archive_error(r.error()).c_str());
  return r ? 0 : 1;
}

void compare(const char* label, const fs::path& archive, const fs::path& work, int runs, const std::string& self) {
  const fs::path scratch = work / "out";
  std::vector<double> ours, sevenzip, bsdtar;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(seconds_of({self, "--extract", archive.string(), scratch.string()}, scratch));
    sevenzip.push_back(seconds_of({"7zz", "x", "-bd", "-y", "-o" + scratch.string(), archive.string()}, scratch));
    bsdtar.push_back(seconds_of({"bsdtar", "-xf", archive.string(), "-C", scratch.string()}, scratch));
  }
  const double o = median(ours), s = median(sevenzip), b = median(bsdtar);
  std::printf("%s (archive %.1f MiB)\n", label, static_cast<double>(fs::file_size(archive)) / (1 << 20));
  std::printf("  brosk      %8.3f s\n", o);
  std::printf("  7zz x      %8.3f s  %.2fx ours (ours / 7zz: %.2f)\n", s, s / o, o / s);
  std::printf("  bsdtar -xf %8.3f s  %.2fx ours\n", b, b / o);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  int runs = 3;
  std::uint64_t mib = 1024;
  std::uint64_t files = 20000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--mib") mib = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--files") files = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path work = fs::temp_directory_path() / fmt::format("brosk-bench-7z-{}", getpid());
  const std::string self = fs::canonical("/proc/self/exe").string();

  write_text_tree(work / "large", mib << 20, (mib << 20) / 4);
  write_text_tree(work / "small", files * 2048, 2048, 2);
  struct Archive {
    const char* label;
    const char* source;
    std::vector<std::string> switches;
  };
  const Archive archives[] = {
      {"few large files, LZMA2", "large", {"-m0=LZMA2"}},
      {"few large files, LZMA2 in one block", "large", {"-m0=LZMA2", "-mmt=1"}},
      {"20,000 small files, LZMA2", "small", {"-m0=LZMA2"}},
  };
  int n = 0;
  for (const Archive& a : archives) {
    const fs::path archive = work / fmt::format("a{}.7z", n++);
    std::vector<std::string> cmd{"7zz", "a", "-bd", archive.string()};
    cmd.insert(cmd.end(), a.switches.begin(), a.switches.end());
    cmd.push_back((work / a.source).string() + "/*");
    if (run_quiet(cmd) != 0) {
      std::fprintf(stderr, "7zz could not make the archive\n");
      return 1;
    }
    compare(a.label, archive, work, runs, self);
  }
  fs::remove_all(work);
  return 0;
}
