// Extraction of deflate ZIP archives made from generated data: (a) 20,000 small files, (b) 8 files of
// 64 MiB (about 20 MB compressed each, so over the 16 MiB that is held in memory), (c) one file of 1 GiB,
// (e) the files of (b) encrypted with WinZip AES-256. Each is extracted by our headless driver
// (bench_brosk_extract: ISA-L's and zlib's inflate, and with every read of the archive on the calling
// thread for comparison), by `7zz x`, `unzip` and `bsdtar`, under /usr/bin/time -v, in the same run; our
// test run (decoding without writing) gives the floor. Prints the median wall time, the peak memory and
// each tool's time over ours. --cpus N pins every tool to the first N processors.
//
//   bench_extract_zip [--runs N] [--only a|b|c|e] [--cpus N]   data under $BROSK_BENCH_DIR or /tmp/brosk-bench-extract
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_options.hpp"
#include "generated_data.hpp"
#include "run_quiet.hpp"
#include "timed_run.hpp"

namespace {

using brosk::bench::clear_outputs;
using brosk::bench::Measure;
using brosk::bench::parse_time;
using brosk::bench::run_quiet;
using brosk::bench::write_text_file;

namespace fs = std::filesystem;

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& src);
  std::string password;  // empty: not encrypted
};

constexpr const char* bench_password = "bench pass 2026";

void make_large(const fs::path& src) {
  fs::create_directories(src);
  write_text_file(src / "large.log", 1u << 30, 7);
}

}  // namespace

int main(int argc, char** argv) {
  int cpus = 0;
  const auto options = brosk::bench::read_bench_options(
      argc, argv, {"bench_extract_zip", "[--only a|b|c|e] [--cpus N]", 3, "/tmp/brosk-bench-extract"},
      [&](std::string_view name, const char* value) {
        if (name != "--cpus") return false;
        cpus = std::max(1, std::atoi(value));
        return true;
      });
  if (!options) return 64;
  const auto driver = brosk::bench::program_beside_self("bench_brosk_extract");
  if (!driver) return 1;

  const std::vector<Workload> workloads = {
      {"a", "(a) 20,000 small files", brosk::bench::make_small_files, ""},
      {"b", "(b) 8 files of 64 MiB", brosk::bench::make_text_files, ""},
      {"c", "(c) one 1 GiB file", make_large, ""},
      {"e", "(e) (b) with AES-256", brosk::bench::make_text_files, bench_password},
  };
  struct Tool {
    std::string name;
    std::vector<std::string> argv;  // {zip}, {out} and {pw} are filled in
    std::vector<std::string> password_args;  // added before the archive for an encrypted workload
  };
  const std::vector<Tool> tools = {
      {"brosk (isal)", {driver->string(), "--inflate", "isal"}, {"--password", "{pw}"}},
      {"brosk (zlib)", {driver->string(), "--inflate", "zlib"}, {"--password", "{pw}"}},
      {"brosk stream-only", {driver->string(), "--inflate", "isal", "--stream-only"}, {"--password", "{pw}"}},
      {"brosk --test", {driver->string(), "--inflate", "isal", "--test"}, {"--password", "{pw}"}},
      {"7zz x", {"7zz", "x", "-y", "-bd", "-bso0", "-o{out}"}, {"-p{pw}"}},
      {"unzip", {"unzip", "-q", "-o", "-d", "{out}"}, {"-P", "{pw}"}},
      {"bsdtar", {"bsdtar", "-x", "-C", "{out}"}, {"--passphrase", "{pw}"}},
  };

  fmt::print("{:<24} {:<18} {:>9} {:>10} {:>12}\n", "workload", "tool", "wall s", "peak MiB", "time / ours");
  for (const auto& w : workloads) {
    if (!options->only.empty() && options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path src = dir / "src";
    const fs::path arch_dir = dir / "archive";
    const fs::path zip = arch_dir / "data.zip";
    if (!fs::exists(dir / "ready")) {
      fs::remove_all(dir);
      fs::create_directories(arch_dir);
      w.make(src);
      // Deflate ZIP; 7-Zip's encoder on several threads keeps the set-up short.
      std::vector<std::string> make = {"7zz", "a", "-tzip", "-mm=Deflate", "-mx=5", "-mmt=8", "-bd", "-bso0"};
      if (!w.password.empty()) {
        make.push_back("-mem=AES256");
        make.push_back("-p" + w.password);
      }
      make.push_back(zip.string());
      make.push_back((src / ".").string());
      if (run_quiet(make) != 0) {
        fmt::print(stderr, "could not make {}\n", zip.string());
        return 1;
      }
      std::ofstream(dir / "ready") << "1";
    }
    fmt::print("{:<24} archive {:.1f} MiB\n", w.title, static_cast<double>(fs::file_size(zip)) / (1 << 20));

    std::map<std::string, std::vector<Measure>> results;
    std::map<std::string, bool> failed;  // a peer that cannot read the workload (unzip and AES) is left out
    for (int r = 0; r < options->runs; ++r) {
      for (const auto& t : tools) {
        if (failed[t.name]) continue;
        const fs::path out = arch_dir / "out";
        fs::create_directories(out);
        std::vector<std::string> cmd = {"/usr/bin/time", "-v"};
        if (cpus > 0) {
          cmd.push_back("taskset");
          cmd.push_back("-c");
          cmd.push_back(fmt::format("0-{}", cpus - 1));
        }
        std::vector<std::string> args = t.argv;
        if (!w.password.empty()) args.insert(args.end(), t.password_args.begin(), t.password_args.end());
        // bsdtar takes the archive after -f; the others take it last.
        if (t.name == "bsdtar") args.push_back("-f");
        args.push_back("{zip}");
        for (std::string a : args) {
          if (auto p = a.find("{zip}"); p != std::string::npos) a.replace(p, 5, zip.string());
          if (auto p = a.find("{out}"); p != std::string::npos) a.replace(p, 5, out.string());
          if (auto p = a.find("{pw}"); p != std::string::npos) a.replace(p, 4, w.password);
          cmd.push_back(a);
        }
        const fs::path time_file = dir / "time.txt";
        run_quiet(cmd, time_file);
        auto m = parse_time(time_file);
        clear_outputs(arch_dir, zip);
        if (!m || !m->ok) {
          fmt::print(stderr, "{} failed on {}\n", t.name, w.title);
          if (t.name.starts_with("brosk")) return 1;
          failed[t.name] = true;
          continue;
        }
        results[t.name].push_back(*m);
      }
    }
    auto median = [](std::vector<Measure> v) {
      std::sort(v.begin(), v.end(), [](const Measure& a, const Measure& b) { return a.wall < b.wall; });
      return v[v.size() / 2].wall;
    };
    const double ours = median(results["brosk (isal)"]);
    for (const auto& t : tools) {
      const auto& v = results[t.name];
      if (v.empty()) {
        fmt::print("{:<24} {:<18} {:>9}\n", "", t.name, "failed");
        continue;
      }
      std::uint64_t peak = 0;
      for (const auto& m : v) peak = std::max(peak, m.rss);
      const double wall = median(v);
      fmt::print("{:<24} {:<18} {:>9.2f} {:>10.1f} {:>11.2f}x\n", "", t.name, wall, static_cast<double>(peak) / 1024,
                 ours > 0 ? wall / ours : 0.0);
    }
  }
  return 0;
}
