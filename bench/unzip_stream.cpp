// Streaming ZIP extraction (an in-memory producer thread sending 1 MiB chunks over a channel of 8, as
// the .klna decryption thread does) against parallel extraction of the same ZIP from its file, on two
// workloads: (a) 20,000 small files, (b) 8 files of 64 MiB. Each archive is made twice: by 7zz (sizes in
// every local header) and by our own writer (data descriptors for files of more than one chunk, which
// the stream can only decode on its calling thread). Every run is a child process, so that its wall
// time and peak memory are its own. Prints medians and the stream's speed as a share of the parallel
// one (target: at least 70 %).
//
//   bench_unzip_stream [--runs N] [--only a|b]     data under $BROSK_BENCH_DIR or /tmp/brosk-bench-stream
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "archive/zip_create.hpp"
#include "bench_options.hpp"
#include "core/channel.hpp"
#include "generated_data.hpp"
#include "inputs/input_walk.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "run_quiet.hpp"
#include "timed_run.hpp"
#include "unzip_pool/extract_zip.hpp"
#include "unzip_stream/stream_unzip.hpp"

namespace {

using namespace brosk;
namespace fs = std::filesystem;

using bench::Measure;

std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The extraction of one mode, in this process; its wall time, or nothing on failure.
std::optional<double> extract_once(bool streaming, const fs::path& zip, const fs::path& out) {
  ExtractRequest request;
  request.destination = out;
  JobProgress progress;
  if (!streaming) {
    const auto start = std::chrono::steady_clock::now();
    auto file = File::open_read(zip);
    if (!file) return std::nullopt;
    auto done = extract_zip_parallel(std::make_unique<File>(std::move(*file)), request, std::nullopt, progress);
    if (!done) {
      fmt::print(stderr, "parallel: {}\n", display_archive_error(done.error()));
      return std::nullopt;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The archive is in memory before the clock starts: the producer stands in for the decryption.
  const std::vector<std::uint8_t> bytes = read_all(zip);
  const auto start = std::chrono::steady_clock::now();
  auto [sender, receiver] = make_channel<PlainChunk>(8);
  std::thread producer([&bytes, sender = std::move(sender)]() mutable {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(klna_chunk_bytes, bytes.size() - at);
      PlainChunk chunk(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
      if (!sender.send(std::move(chunk))) return;
      at += n;
    }
  });
  auto done = stream_unzip(ChunkInput{std::move(receiver), {}, 0}, request, bytes.size(), progress);
  producer.join();
  if (!done) {
    fmt::print(stderr, "stream: {}\n", display_archive_error(done.error()));
    return std::nullopt;
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One run in a child process: its own time, and its peak memory from the kernel.
Measure run_child(bool streaming, const fs::path& zip, const fs::path& out) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    const auto wall = extract_once(streaming, zip, out);
    const double value = wall.value_or(-1);
    (void)!write(pipe_fds[1], &value, sizeof value);
    _exit(wall ? 0 : 1);
  }
  close(pipe_fds[1]);
  double wall = -1;
  const bool got = read(pipe_fds[0], &wall, sizeof wall) == static_cast<ssize_t>(sizeof wall);
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.wall = wall;
  m.rss = static_cast<std::uint64_t>(usage.ru_maxrss);
  m.ok = got && wall >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

bool write_own_zip(const fs::path& src, const fs::path& zip) {
  auto meta = file_metadata(src);
  if (!meta) return false;
  std::vector<InputEntry> inputs{{src, "src", 0, meta->modified, true}};
  JobProgress progress;
  if (!walk_sorted(src, "src", inputs, progress)) return false;
  VectorWriter sink;
  ZipStreamSettings settings;
  settings.threads = std::max(1u, std::thread::hardware_concurrency());
  if (!write_zip_stream(inputs, sink, progress, settings)) return false;
  std::ofstream(zip, std::ios::binary)
      .write(reinterpret_cast<const char*>(sink.bytes().data()), static_cast<std::streamsize>(sink.bytes().size()));
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::uint64_t tree_bytes(const fs::path& root) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = brosk::bench::read_bench_options(
      argc, argv, {"bench_unzip_stream", "[--only a|b]", 5, "/tmp/brosk-bench-stream"});
  if (!options) return 64;

  struct Workload {
    std::string key, title;
    void (*make)(const fs::path&);
  };
  const std::vector<Workload> workloads = {
      {"a", "(a) 20,000 small files", bench::make_small_files},
      {"b", "(b) 8 files of 64 MiB", bench::make_text_files},
  };
  fmt::print("{:<24} {:<14} {:<10} {:>9} {:>9} {:>10} {:>16}\n", "workload", "archive", "mode", "wall s", "MiB/s",
             "peak MiB", "stream/parallel");
  for (const auto& w : workloads) {
    if (!options->only.empty() && options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path src = dir / "src";
    if (!fs::exists(dir / "ready")) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      w.make(src);
      if (bench::run_quiet({"7zz", "a", "-tzip", "-mm=Deflate", "-mx=5", "-mmt=8", "-bd", "-bso0", (dir / "7zz.zip").string(),
                     (src / ".").string()}) != 0 ||
          !write_own_zip(src, dir / "ours.zip")) {
        fmt::print(stderr, "could not make the archives of {}\n", w.title);
        return 1;
      }
      std::ofstream(dir / "ready") << "1";
    }
    const double mib = static_cast<double>(tree_bytes(src)) / (1 << 20);
    for (const char* maker : {"7zz", "ours"}) {
      const fs::path zip = dir / (std::string(maker) + ".zip");
      std::vector<double> times[2];
      std::uint64_t peak[2] = {0, 0};
      for (int r = 0; r < options->runs; ++r) {
        for (int mode : {0, 1}) {
          const int m = (r % 2 == 0) ? mode : 1 - mode;  // alternate which goes first
          const fs::path out = dir / "out";
          fs::remove_all(out);
          sync();
          const Measure result = run_child(m == 1, zip, out);
          if (!result.ok) {
            fmt::print(stderr, "{} extraction of {} failed\n", m == 1 ? "streaming" : "parallel", zip.string());
            return 1;
          }
          times[m].push_back(result.wall);
          peak[m] = std::max(peak[m], result.rss);
        }
      }
      fs::remove_all(dir / "out");
      const double parallel = median(times[0]);
      const double stream = median(times[1]);
      const std::string archive = fmt::format("{} {:.0f} MiB", maker, static_cast<double>(fs::file_size(zip)) / (1 << 20));
      fmt::print("{:<24} {:<14} {:<10} {:>9.3f} {:>9.0f} {:>10.1f}\n", w.title, archive, "parallel", parallel,
                 mib / parallel, static_cast<double>(peak[0]) / 1024);
      fmt::print("{:<24} {:<14} {:<10} {:>9.3f} {:>9.0f} {:>10.1f} {:>15.0f}%\n", "", "", "stream", stream, mib / stream,
                 static_cast<double>(peak[1]) / 1024, 100 * parallel / stream);
    }
  }
  return 0;
}
