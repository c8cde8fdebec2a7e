// RAR extraction against the peers that read RAR here (`unar`, `bsdtar`), in the same run. RAR archives
// cannot be made on this machine, so the workloads repeat archives of the shared corpus that all three
// read: (a) a set of small and medium RAR 5 archives (stored, compressed, solid, filters, BLAKE2),
// extracted as a batch; (b) the larger samples (a 40 MiB entry through a 32 MiB dictionary, a solid
// archive, a 64 MiB entry); (c) the largest RAR 1.5-4.x samples. Each tool runs as its own process (ours re-runs this program in its
// extract mode, which calls the RAR branch), into a fresh folder. Prints median wall times and each
// peer's time over ours.
//
//   bench_extract_rar [--runs N]        corpus under $BROSK_SHARED_DIR/corpus or ../shared/corpus
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "progress/job_progress.hpp"
#include "extract/extract_guard.hpp"
#include "formats/rar/extract_rar.hpp"
#include "platform/file.hpp"
#include "run_quiet.hpp"

namespace {

namespace fs = std::filesystem;
using brosk::bench::run_quiet;

// The bench's own extraction: one archive into dest through the RAR branch.
int extract_mode(const fs::path& archive, const fs::path& dest) {
  auto file = brosk::File::open_read(archive);
  if (!file) return 2;
  brosk::ExtractRequest request;
  request.destination = dest;
  fs::create_directories(dest);
  brosk::JobProgress progress;
  brosk::ExtractGuard guard(dest, *file->length());
  auto r = brosk::extract_rar(*file, request, std::nullopt, progress, guard);
  return r ? 0 : 1;
}

fs::path corpus_dir() {
  if (const char* d = std::getenv("BROSK_SHARED_DIR")) return fs::path(d) / "corpus";
  return fs::path(BROSK_BENCH_SOURCE_DIR) / ".." / "shared" / "corpus";
}

double seconds_of(const std::vector<std::string>& argv_each, const std::vector<fs::path>& archives,
                  const fs::path& scratch, int tool) {
  fs::remove_all(scratch);
  const auto start = std::chrono::steady_clock::now();
  int i = 0;
  for (const auto& a : archives) {
    const fs::path dest = scratch / std::to_string(i++);
    fs::create_directories(dest);
    std::vector<std::string> argv;
    switch (tool) {
      case 0:
        argv = {argv_each[0], "--extract", a.string(), dest.string()};
        break;
      case 1:
        argv = {"unar", "-q", "-o", dest.string(), a.string()};
        break;
      default:
        argv = {"bsdtar", "-xf", a.string(), "-C", dest.string()};
        break;
    }
    if (run_quiet(argv) != 0) std::fprintf(stderr, "tool %d failed on %s\n", tool, a.c_str());
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(scratch);
  return s;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--extract") return extract_mode(argv[2], argv[3]);
  int runs = 5;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  const fs::path corpus = corpus_dir();
  if (!fs::is_directory(corpus)) {
    std::fprintf(stderr, "no corpus at %s\n", corpus.c_str());
    return 1;
  }
  const std::vector<std::string> small = {
      "libarchive/test_read_format_rar5_stored.rar",         "libarchive/test_read_format_rar5_compressed.rar",
      "libarchive/test_read_format_rar5_multiple_files_solid.rar", "libarchive/test_read_format_rar5_arm.rar",
      "libarchive/test_read_format_rar5_blake2.rar",         "libarchive/test_read_format_rar5_stored_manyfiles.rar",
      "junrar/rar5filters/rar5-e8.rar",                      "junrar/rar5filters/rar5-e8e9.rar",
      "junrar/rar5unpack/m5-solid-128k.rar",                 "junrar/rar5unpack/m3-plain-128k.rar",
      "libarchive/test_read_format_rar5_win32.rar",          "libarchive/test_read_format_rar5_unicode.rar",
  };
  const std::vector<std::string> large = {
      "junrar/rar5unpack/m3-plain-32m.rar",
      "sharpcompress/Archives/Large/Large.rar",
      "junrar/rar5unpack/m3-solid-128k.rar",
  };
  const std::vector<std::string> rar4 = {
      "libarchive/test_read_format_rar_ppmd_lzss_conversion.rar",  // PPMd and LZ blocks, 241 MB out
      "libarchive/test_read_format_rar_binary_data.rar",
      "sharpcompress/Archives/Rar.Audio_program.rar",  // the audio filter
      "libarchive/test_read_format_rar_filter.rar",
  };
  struct Workload {
    const char* title;
    std::vector<fs::path> archives;
  };
  std::vector<Workload> workloads(3);
  workloads[0].title = "(a) 12 corpus RAR 5 archives x 10";
  for (int k = 0; k < 10; ++k)
    for (const auto& s : small) workloads[0].archives.push_back(corpus / s);
  workloads[1].title = "(b) larger samples (40 MiB, 64 MiB, solid) x 4";
  for (int k = 0; k < 4; ++k)
    for (const auto& s : large) workloads[1].archives.push_back(corpus / s);

  workloads[2].title = "(c) the largest RAR 1.5-4.x samples (PPMd, LZ, filters) x 2";
  for (int k = 0; k < 2; ++k)
    for (const auto& s : rar4) workloads[2].archives.push_back(corpus / s);

  const fs::path scratch = fs::temp_directory_path() / fmt::format("brosk-bench-rar-{}", getpid());
  const std::vector<std::string> self = {fs::canonical("/proc/self/exe").string()};
  const char* names[] = {"brosk", "unar", "bsdtar"};
  for (const auto& w : workloads) {
    std::vector<double> times[3];
    for (int r = 0; r < runs; ++r)
      for (int tool = 0; tool < 3; ++tool) times[tool].push_back(seconds_of(self, w.archives, scratch, tool));
    const double ours = median(times[0]);
    std::printf("%s\n", w.title);
    for (int tool = 0; tool < 3; ++tool) {
      const double t = median(times[tool]);
      std::printf("  %-7s %8.3f s  %s\n", names[tool], t, tool == 0 ? "" : fmt::format("{:.2f}x ours", t / ours).c_str());
    }
  }
  return 0;
}
