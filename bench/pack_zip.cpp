// ZIP creation on generated data: (a) 8 text files of 64 MiB, (b) 20,000 small files, (c) text mixed with
// incompressible files (random data, JPEG-like files). Each is packed by our headless driver
// (bench_brosk_pack, plain and with AES-256), by `pigz -9` on a tar of the same bytes, by `7zz a -tzip
// -mx9` and by `zip -r -9`, all on every processor where the tool can, under /usr/bin/time -v, in the
// same run. Prints the median wall time, the output size, the peak memory and each tool's time and size
// over ours.
//
//   bench_pack_zip [--runs N] [--only a|b|c] [--tools brosk,aes,pigz,7zz,zip]
//                                                 data under $BROSK_BENCH_DIR or /tmp/brosk-bench-pack
// --tools runs only the tools named (all by default), so that one peer can be measured against ours
// alone; without "brosk" no ratios are printed.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench_options.hpp"
#include "generated_data.hpp"
#include "timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using brosk::bench::Measure;
using brosk::bench::run_quiet;
using brosk::bench::run_timed;

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& src);
};

std::uint64_t tree_bytes(const fs::path& src) {
  std::uint64_t total = 0;
  for (const auto& e : fs::recursive_directory_iterator(src))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// The comma-separated keys of `list`.
std::set<std::string> keys_of(std::string_view list) {
  std::set<std::string> keys;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    if (end > start) keys.emplace(list.substr(start, end - start));
    start = end + 1;
  }
  return keys;
}

std::string fill(std::string arg, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values)
    for (std::size_t p; (p = arg.find(key)) != std::string::npos;) arg.replace(p, key.size(), value);
  return arg;
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> wanted;  // tool keys; empty for all
  const auto options = brosk::bench::read_bench_options(
      argc, argv, {"bench_pack_zip", "[--only a|b|c] [--tools brosk,aes,pigz,7zz,zip]", 3, "/tmp/brosk-bench-pack"},
      [&](std::string_view name, const char* value) {
        if (name != "--tools") return false;
        wanted = keys_of(value);
        return true;
      });
  if (!options) return 64;
  const auto driver = brosk::bench::program_beside_self("bench_brosk_pack");
  if (!driver) return 1;
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));

  const std::vector<Workload> workloads = {
      {"a", "(a) 8 text files of 64 MiB", brosk::bench::make_text_files},
      {"b", "(b) 20,000 small files", brosk::bench::make_small_files},
      {"c", "(c) text, random, JPEG", brosk::bench::make_mixed_files},
  };
  struct Tool {
    std::string key;  // what --tools names it by
    std::string name;
    std::vector<std::string> argv;  // {src}, {dir}, {tar}, {cores} are filled in
    std::string output;              // the file it writes, under {dir}
  };
  const std::vector<Tool> all_tools = {
      {"brosk", "brosk", {driver->string(), "--name", "out", "{src}"}, "out.zip"},
      {"aes", "brosk AES-256", {driver->string(), "--password", "bench", "--name", "out", "{src}"}, "out.zip"},
      {"pigz", "pigz -9 (tar)", {"pigz", "-9", "-p", "{cores}", "-k", "-f", "{tar}"}, "data.tar.gz"},
      {"7zz", "7zz -tzip -mx9", {"7zz", "a", "-tzip", "-mx9", "-mmt={cores}", "-bd", "-bso0", "{dir}/out.zip", "{src}"},
       "out.zip"},
      {"zip", "zip -r -9", {"zip", "-r", "-9", "-q", "{dir}/out.zip", "src"}, "out.zip"},
  };
  std::vector<Tool> tools;
  std::set<std::string> unknown = wanted;
  for (const auto& t : all_tools)
    if (wanted.empty() || wanted.contains(t.key)) {
      tools.push_back(t);
      unknown.erase(t.key);
    }
  if (!unknown.empty()) {
    fmt::print(stderr, "unknown tool {} (known: brosk, aes, pigz, 7zz, zip)\n", *unknown.begin());
    return 64;
  }

  fmt::print("{} processors; times are medians of {} runs\n", cores, options->runs);
  fmt::print("{:<28} {:<16} {:>8} {:>10} {:>7} {:>9} {:>11} {:>11}\n", "workload", "tool", "wall s", "size MiB",
             "ratio", "peak MiB", "time/ours", "size/ours");
  for (const auto& w : workloads) {
    if (!options->only.empty() && options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path src = dir / "src";
    const fs::path tar = dir / "data.tar";
    if (!fs::exists(dir / "ready")) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      w.make(src);
      if (run_quiet({"tar", "-cf", tar.string(), "-C", dir.string(), "src"}) != 0) {
        fmt::print(stderr, "could not make {}\n", tar.string());
        return 1;
      }
      std::ofstream(dir / "ready") << "1";
    }
    const std::uint64_t input = tree_bytes(src);
    fmt::print("{:<28} input {:.1f} MiB\n", w.title, static_cast<double>(input) / (1 << 20));
    const std::map<std::string, std::string> values = {
        {"{src}", src.string()}, {"{dir}", dir.string()}, {"{tar}", tar.string()}, {"{cores}", cores}};

    std::map<std::string, std::vector<Measure>> measures;
    std::map<std::string, std::uint64_t> sizes;
    for (int r = 0; r < options->runs; ++r) {
      for (const auto& t : tools) {
        std::vector<std::string> cmd;
        for (const auto& a : t.argv) cmd.push_back(fill(a, values));
        sync();
        // zip names entries by the path it is given: run it inside the workload's folder.
        const fs::path cwd = fs::current_path();
        fs::current_path(dir);
        auto m = run_timed(cmd, dir / "time.txt");
        fs::current_path(cwd);
        const fs::path out = dir / t.output;
        if (!m || !m->ok || !fs::exists(out)) {
          fmt::print(stderr, "{} failed on {}\n", t.name, w.title);
          return 1;
        }
        measures[t.name].push_back(*m);
        sizes[t.name] = fs::file_size(out);
        fs::remove(out);
      }
    }
    auto median = [](std::vector<Measure> v) {
      std::sort(v.begin(), v.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
      return v[v.size() / 2].wall;
    };
    const bool with_ours = measures.contains("brosk");
    const double ours = with_ours ? median(measures["brosk"]) : 0.0;
    const double our_size = static_cast<double>(sizes["brosk"]);
    for (const auto& t : tools) {
      const auto& v = measures[t.name];
      std::uint64_t peak = 0;
      for (const auto& m : v) peak = std::max(peak, m.rss);
      const double wall = median(v);
      const double size = static_cast<double>(sizes[t.name]);
      fmt::print("{:<28} {:<16} {:>8.2f} {:>10.1f} {:>6.1f}% {:>9.1f}", "", t.name, wall, size / (1 << 20),
                 100.0 * size / static_cast<double>(input), static_cast<double>(peak) / 1024);
      if (with_ours && ours > 0 && our_size > 0)
        fmt::print(" {:>10.2f}x {:>10.3f}x", wall / ours, size / our_size);
      fmt::print("\n");
    }
  }
  return 0;
}
