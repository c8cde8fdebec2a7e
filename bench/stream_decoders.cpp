// Decode throughput of each stream decoder next to the command-line tool that decodes the same file to
// /dev/null, in one run. Prints MB/s for both and the ratio (ours / tool; above 1 means faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codecs/stream_decoder.hpp"
#include "platform/file.hpp"

#include "run_quiet.hpp"

namespace {

using brosk::bench::run_quiet;

using brosk::StreamKind;

// One tool to compare against, with the decoder kind that reads its format. main appends a file
// path to compress and decode_tool appends one to decompress, so both vectors must end where a
// file name may follow.
struct Peer {
  // Names the tool's input copy, keys Fixture::files and forms the benchmark names, so it must be
  // unique even where kind and suffix are shared, as with gzip and pigz.
  const char* label;
  StreamKind kind;
  std::vector<std::string> compress;    // keeps the input, appends `suffix`
  std::string suffix;
  std::vector<std::string> decompress;  // writes to standard output
};

const std::vector<Peer>& peers() {
  static const std::vector<Peer> list{
      {"gzip", StreamKind::Gzip, {"gzip", "-k", "-f", "-6"}, ".gz", {"gzip", "-d", "-c"}},
      {"pigz", StreamKind::Gzip, {"pigz", "-k", "-f", "-6"}, ".gz", {"pigz", "-d", "-c"}},
      {"bzip2", StreamKind::Bzip2, {"bzip2", "-k", "-f", "-9"}, ".bz2", {"bzip2", "-d", "-c"}},
      {"xz", StreamKind::Xz, {"xz", "-k", "-f", "-6"}, ".xz", {"xz", "-d", "-c"}},
      {"lzma", StreamKind::Lzma, {"xz", "--format=lzma", "-k", "-f", "-6"}, ".lzma", {"xz", "--format=lzma", "-d", "-c"}},
      {"lzip", StreamKind::Lzip, {"lzip", "-k", "-f", "-6"}, ".lz", {"lzip", "-d", "-c"}},
      {"zstd", StreamKind::Zstd, {"zstd", "-q", "-k", "-f", "-3"}, ".zst", {"zstd", "-q", "-d", "-c"}},
      {"lz4", StreamKind::Lz4, {"lz4", "-q", "-f", "-m"}, ".lz4", {"lz4", "-q", "-d", "-c"}},
  };
  return list;
}

// Text-like words with a tenth of incompressible bytes: roughly what archives of documents hold.
std::vector<char> workload(std::size_t size) {
  static const char* words[] = {"archive ", "volume ",  "password ", "extract ", "frame ", "entry ",
                                "deflate ", "kalyna ",  "the ",      "of ",      "and ",   "\n"};
  // The fixed seed and plain modulo picks yield the same bytes for a given size, so separate runs
  // measure the same data.
  std::mt19937_64 rng(42);
  std::vector<char> out;
  out.reserve(size);
  // One pick in ten adds a run of up to 64 random bytes, the others one word. Both branches also
  // stop at size, cutting a word or run short, because decode_ours expects exactly that many
  // decoded bytes.
  while (out.size() < size) {
    if (rng() % 10 == 0) {
      for (int i = 0; i < 64 && out.size() < size; ++i) out.push_back(static_cast<char>(rng()));
    } else {
      for (const char* w = words[rng() % std::size(words)]; *w != 0 && out.size() < size; ++w) out.push_back(*w);
    }
  }
  return out;
}

// main fills this before the benchmarks run, and the decode functions read it. A label is missing
// from files when its tool could not compress; the at() lookups rely on main registering no
// benchmark for such a peer.
struct Fixture {
  std::filesystem::path dir;
  std::uint64_t decoded_size = 0;
  std::map<std::string, std::filesystem::path> files;  // by peer label
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Each iteration reopens the file and builds a new decoder, as a drained one has nothing left to
// read, then pulls blocks of up to 1 MiB until read returns 0. A failure ends the benchmark with
// an error, which keeps it out of the ratio table.
void decode_ours(benchmark::State& state, const Peer& peer) {
  const auto& path = fixture().files.at(peer.label);
  std::vector<std::uint8_t> buffer(1 << 20);
  for (auto _ : state) {
    auto file = brosk::File::open_read(path);
    if (!file) return state.SkipWithError("cannot open the fixture");
    auto decoder = brosk::open_stream_decoder(peer.kind, std::make_unique<brosk::File>(std::move(*file)));
    if (!decoder) return state.SkipWithError(decoder.error().message().c_str());
    std::uint64_t total = 0;
    for (;;) {
      auto n = (*decoder)->read(buffer);
      if (!n) return state.SkipWithError(n.error().message().c_str());
      if (*n == 0) break;
      total += *n;
    }
    // Without this check a decoder that ended early without an error would pass for a fast one. It
    // compares the length, not the content.
    if (total != fixture().decoded_size) return state.SkipWithError("decoded size differs");
    benchmark::DoNotOptimize(buffer.data());
  }
  // Counts decoded rather than compressed bytes. The library turns this into the bytes_per_second
  // counter that RatioReporter reads.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().decoded_size));
}

void decode_tool(benchmark::State& state, const Peer& peer) {
  auto argv = peer.decompress;
  argv.push_back(fixture().files.at(peer.label).string());
  for (auto _ : state) {
    // The measured time includes finding and starting the process, a cost decode_ours does not
    // have and which weighs more on small workloads.
    if (run_quiet(argv) != 0) return state.SkipWithError("the tool failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().decoded_size));
}

// Keeps the console output and remembers each benchmark's throughput for the ratio table: the median
// when repetitions were asked for (--benchmark_repetitions), else the single run.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      // The function name is the registered name without the option suffixes shown on the console,
      // such as the minimum time, so it matches the keys main looks up.
      const std::string key = run.run_name.function_name;
      // Single runs overwrite one another until a median arrives, and from then on they are
      // ignored. Repetitions of 100, 120 and 110 therefore end as 110.
      if (median || !medians_.contains(key)) rates[key] = it->second.value;
      if (median) medians_.insert(key);
    }
  }
  std::map<std::string, double> rates;  // by "brosk/<codec>" and "tool/<codec>"

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The variable counts in units of 2^20 bytes: 64 gives 67,108,864. Unset, the workload is 32
  // MiB.
  const std::size_t size = std::getenv("BROSK_BENCH_MB") ? std::stoul(std::getenv("BROSK_BENCH_MB")) << 20 : 32u << 20;
  // A writable array, because mkdtemp replaces the X characters in place with the name it created.
  char pattern[] = "/tmp/brosk-bench-streams-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  Fixture& f = fixture();
  f.dir = pattern;
  f.decoded_size = size;
  {
    // The block frees the workload before anything is timed, and the temporary stream closes at
    // the end of its statement, so data.bin is complete before it is copied.
    const auto data = workload(size);
    std::ofstream(f.dir / "data.bin", std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  for (const Peer& peer : peers()) {
    // Each tool compresses its own copy, so that equal suffixes (gzip, pigz) do not collide.
    const auto input = f.dir / (std::string(peer.label) + ".bin");
    std::filesystem::copy_file(f.dir / "data.bin", input);
    auto compress = peer.compress;
    compress.push_back(input.string());
    if (run_quiet(compress) != 0) {
      std::fprintf(stderr, "skipping %s: the tool is missing or failed\n", peer.label);
      continue;
    }
    f.files[peer.label] = input.string() + peer.suffix;
    std::printf("%-5s %9.1f MiB -> %8.1f MiB\n", peer.label, size / 1048576.0,
                std::filesystem::file_size(f.files[peer.label]) / 1048576.0);
  }
  for (const Peer& peer : peers()) {
    if (!f.files.contains(peer.label)) continue;
    // Real time matters here: the tool's work happens in a child process, whose CPU time would not
    // show in this process's own, and both sides must be measured alike for the ratio.
    benchmark::RegisterBenchmark((std::string("brosk/") + peer.label).c_str(), decode_ours, peer)
        ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark((std::string("tool/") + peer.label).c_str(), decode_tool, peer)
        ->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-6s %12s %12s %8s\n", "codec", "brosk MB/s", "tool MB/s", "ratio");
  for (const Peer& peer : peers()) {
    const auto ours = reporter.rates.find(std::string("brosk/") + peer.label);
    const auto tool = reporter.rates.find(std::string("tool/") + peer.label);
    // A side has no rate if its benchmark failed or was filtered out on the command line; a ratio
    // needs both.
    if (ours == reporter.rates.end() || tool == reporter.rates.end()) continue;
    std::printf("%-6s %12.1f %12.1f %8.2f\n", peer.label, ours->second / 1e6, tool->second / 1e6,
                ours->second / tool->second);
  }
  std::error_code ec;
  std::filesystem::remove_all(f.dir, ec);
  return 0;
}
