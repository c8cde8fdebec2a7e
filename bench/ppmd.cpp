// PPMd decoding speed: our 7z and ZIP readers (PPMd coder and ZIP method 98, entry CRCs checked, as
// extraction reads them) against `7zz x` on the same archives, in one run. The text is BROSK_BENCH_MB MiB (256 unless set) of generated prose; each
// side decodes BROSK_BENCH_RUNS times (3 unless set), alternating, and the medians are compared.
// Prints seconds, MB/s and the ratio of times (ours / 7zz; at most 1.2 is the target), for the wall
// clock and for the processor time used (the fairer figure on a machine shared with other work; 7zz's
// counts all its threads).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "formats/sevenzip/sevenzip_archive.hpp"
#include "run_quiet.hpp"
#include "zipread/zip_archive.hpp"

namespace {

using brosk::bench::run_quiet;
namespace fs = std::filesystem;

// Prose-like text: a few thousand invented words in a skewed distribution, punctuation, numbers.
std::vector<char> prose(std::size_t size) {
  std::mt19937_64 rng(2024);
  static constexpr const char* syllables[] = {"ka", "lo", "ve", "str", "an", "mi", "du", "re",  "po", "sha",
                                              "ti", "ng", "ol", "er",  "qu", "zy", "ba", "ich", "en", "y"};
  std::vector<std::string> words;
  for (int i = 0; i < 5000; ++i) {
    std::string w;
    for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n) w += syllables[rng() % std::size(syllables)];
    words.push_back(w);
  }
  std::vector<char> out;
  out.reserve(size);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  while (out.size() < size) {
    std::string w = words[static_cast<std::size_t>(std::pow(unit(rng), 3.0) * static_cast<double>(words.size()))];
    const unsigned r = static_cast<unsigned>(rng() % 100);
    if (r < 3) w += std::to_string(rng() % 10000);
    w += r < 10 ? ". " : r < 16 ? ", " : r < 18 ? "\n" : " ";
    for (char c : w) {
      if (out.size() == size) break;
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::uint8_t> load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Times {
  double wall = -1;
  double cpu = -1;
};

// Processor time of this process and of its waited-for children, user and system.
double cpu_seconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

Times measure(const std::function<bool()>& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds();
  if (!work()) return {};
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu_seconds() - cpu_start};
}

double median(std::vector<Times> v, double Times::*field) {
  std::vector<double> values;
  for (const Times& t : v) values.push_back(t.*field);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Decodes everything the reader gives, discarding it; false on an error or a wrong length.
bool drain(brosk::Reader& reader, std::uint64_t expected) {
  static std::vector<std::uint8_t> buffer(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    auto n = reader.read(buffer);
    if (!n) {
      std::fprintf(stderr, "decoding failed: %s\n", n.error().message().c_str());
      return false;
    }
    if (*n == 0) break;
    total += *n;
    benchmark::DoNotOptimize(buffer.data());
  }
  return total == expected;
}


}  // namespace

int main() {
  const std::size_t size = (std::getenv("BROSK_BENCH_MB") ? std::stoul(std::getenv("BROSK_BENCH_MB")) : 256) << 20;
  const int runs = std::getenv("BROSK_BENCH_RUNS") ? std::stoi(std::getenv("BROSK_BENCH_RUNS")) : 3;
  char pattern[] = "/tmp/brosk-bench-ppmd-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path dir = pattern;
  {
    const auto text = prose(size);
    std::ofstream(dir / "text.txt", std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Order 6 with a 16 MiB model: 7zz's own default for PPMd.
  if (run_quiet({"7zz", "a", "-bd", "-mhc=off", "-mf=off", "-m0=PPMd:o=6:mem=16m", (dir / "t.7z").string(),
                 (dir / "text.txt").string()}) != 0 ||
      run_quiet({"7zz", "a", "-bd", "-tzip", "-mm=PPMd:o=6:mem=16m", (dir / "t.zip").string(),
                 (dir / "text.txt").string()}) != 0) {
    std::fprintf(stderr, "7zz is missing or failed\n");
    return 1;
  }
  const auto seven = load(dir / "t.7z");
  const auto zip = load(dir / "t.zip");
  std::printf("text %.0f MiB; 7z %.1f MiB, zip %.1f MiB; %d runs each\n", size / 1048576.0, seven.size() / 1048576.0,
              zip.size() / 1048576.0, runs);

  const char* labels[2] = {"7z PPMd", "ZIP PPMd"};
  std::vector<Times> times[2][2];
  for (int r = 0; r < runs; ++r) {
    times[0][0].push_back(measure([&] {
      brosk::MemoryReader in(seven);
      auto archive = brosk::sevenzip::SevenZipArchive::open(in, "");
      if (!archive) return false;
      std::uint64_t entries = 0;
      auto visited = (*archive)->visit([&](const brosk::sevenzip::SevenZipEntry&, brosk::Reader& data) -> brosk::IoResult<void> {
        ++entries;
        if (!drain(data, size)) return brosk::io_fail(brosk::IoErrorKind::InvalidData, "wrong length");
        return {};
      });
      return visited && entries == 1;
    }));
    times[0][1].push_back(measure([&] { return run_quiet({"7zz", "x", "-so", (dir / "t.7z").string()}) == 0; }));
    times[1][0].push_back(measure([&] {
      brosk::MemoryReader in(zip);
      auto archive = brosk::ZipArchive::open(in);
      if (!archive || archive->entries().size() != 1) return false;
      auto entry = archive->open_entry(0, std::nullopt);
      return entry && drain(**entry, size);
    }));
    times[1][1].push_back(measure([&] { return run_quiet({"7zz", "x", "-so", (dir / "t.zip").string()}) == 0; }));
  }
  std::printf("\n%-9s %9s %9s %10s %10s %7s %9s %9s %7s\n", "", "brosk s", "7zz s", "brosk MB/s", "7zz MB/s",
              "ratio", "brosk cpu", "7zz cpu", "ratio");
  for (int i = 0; i < 2; ++i) {
    const double ours = median(times[i][0], &Times::wall);
    const double tool = median(times[i][1], &Times::wall);
    const double ours_cpu = median(times[i][0], &Times::cpu);
    const double tool_cpu = median(times[i][1], &Times::cpu);
    if (ours < 0 || tool < 0) {
      std::printf("%-9s failed\n", labels[i]);
      continue;
    }
    std::printf("%-9s %9.2f %9.2f %10.1f %10.1f %7.2f %9.2f %9.2f %7.2f\n", labels[i], ours, tool, size / 1e6 / ours,
                size / 1e6 / tool, ours / tool, ours_cpu, tool_cpu, ours_cpu / tool_cpu);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
