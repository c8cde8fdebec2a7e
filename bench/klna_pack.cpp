// Packing into .klna and opening it, on generated data: (a) 8 text files of 64 MiB, (b) 20,000 small
// files, (m) a tree of about 1 GiB (the files of (a) and of bench_pack_zip's (c), hard-linked) for the
// peak memory. Each is packed by our headless driver as a plain ZIP archive, as a .klna container with
// the writer's key derivation cost (262144 KiB, 3 passes) and with a negligible one (so that the
// container's own cost shows apart from the key derivation), and by `7zz a -t7z -mhe=on -p -mx1`; the
// archives of the last run are then opened by our extraction driver (the ZIP archive by parallel and by
// streaming extraction, the containers as the extraction job opens them) and by `7zz x`. Everything
// runs under /usr/bin/time -v in the same run. Prints the median wall time, the output size, the peak
// memory, the times over the plain ZIP archive's, and for (m) the containers' memory beyond the ZIP
// pipeline's and the streaming extraction's against two frames per worker plus 16 MiB.
//
//   bench_klna_pack [--runs N] [--only a|b|m]   data under $BROSK_BENCH_DIR or /tmp/brosk-bench-pack
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "bench_options.hpp"
#include "generated_data.hpp"
#include "timed_run.hpp"

namespace {

namespace fs = std::filesystem;
using brosk::bench::Measure;
using brosk::bench::run_timed;

struct Workload {
  std::string key;
  std::string title;
  void (*make)(const fs::path& base, const fs::path& src);
  bool memory = false;  // the 1 GiB tree: our own tools only, for their peak memory
};

// One way of packing; `output` is the file it writes beside the source.
struct PackTool {
  std::string name;
  std::vector<std::string> argv;  // {src} and {dir} are filled in
  std::string output;
  bool on_memory_tree = true;
};

// One way of opening the archive that the pack tool `from` wrote.
struct OpenTool {
  std::string name;
  std::string from;
  std::vector<std::string> argv;  // {archive} and {out} are filled in
  bool on_memory_tree = true;
};

void fill(std::vector<std::string>& cmd, const std::vector<std::string>& argv,
          const std::vector<std::pair<std::string, std::string>>& values) {
  cmd.clear();
  for (std::string a : argv) {
    for (const auto& [key, value] : values)
      if (auto p = a.find(key); p != std::string::npos) a.replace(p, key.size(), value);
    cmd.push_back(a);
  }
}

double median(std::vector<Measure> v) { return brosk::bench::median_wall(std::move(v)); }

std::uint64_t peak_of(const std::vector<Measure>& v) {
  std::uint64_t peak = 0;
  for (const auto& m : v) peak = std::max(peak, m.rss);
  return peak;
}

// Hard links to every file of `from` under `to`, so the 1 GiB tree costs no disk space of its own.
void link_tree(const fs::path& from, const fs::path& to) {
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(e.path(), from);
    if (e.is_directory()) fs::create_directories(target);
    else if (e.is_regular_file()) fs::create_hard_link(e.path(), target);
  }
}

void make_text(const fs::path&, const fs::path& src) { brosk::bench::make_text_files(src); }
void make_small(const fs::path&, const fs::path& src) { brosk::bench::make_small_files(src); }

// (a)'s and bench_pack_zip's (c)'s files, made first where they are missing.
void make_memory_tree(const fs::path& base, const fs::path& src) {
  const fs::path text = base / "a" / "src";
  const fs::path mixed = base / "c" / "src";
  if (!fs::exists(text)) brosk::bench::make_text_files(text);
  if (!fs::exists(mixed)) brosk::bench::make_mixed_files(mixed);
  fs::create_directories(src / "text");
  fs::create_directories(src / "mixed");
  link_tree(text, src / "text");
  link_tree(mixed, src / "mixed");
}

}  // namespace

int main(int argc, char** argv) {
  const auto options =
      brosk::bench::read_bench_options(argc, argv, {"bench_klna_pack", "[--only a|b|m]", 3, "/tmp/brosk-bench-pack"});
  if (!options) return 64;
  // The same folders as bench_pack_zip, so the data is made once for both.
  const auto driver = brosk::bench::program_beside_self("bench_brosk_pack");
  if (!driver) return 1;
  const auto found_extract = brosk::bench::program_beside_self("bench_brosk_extract");
  if (!found_extract) return 1;
  const std::string extract = found_extract->string();
  const std::string cores = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  const std::vector<Workload> workloads = {
      {"a", "(a) 8 text files of 64 MiB", make_text},
      {"b", "(b) 20,000 small files", make_small},
      {"m", "(m) (a) and (c), about 1 GiB", make_memory_tree, true},
  };
  const std::vector<PackTool> packers = {
      {"brosk ZIP", {driver->string(), "--name", "out", "{src}"}, "out.zip"},
      {"brosk .klna", {driver->string(), "--password", "bench", "--klna", "--name", "out", "{src}"}, "out.klna"},
      {"brosk .klna, no KDF",
       {driver->string(), "--password", "bench", "--klna", "--kdf-cost", "8,1,1", "--name", "out-fast", "{src}"},
       "out-fast.klna"},
      {"7zz -t7z -mhe -mx1",
       {"7zz", "a", "-t7z", "-mhe=on", "-pbench", "-mx1", "-mmt=" + cores, "-bd", "-bso0", "{dir}/out.7z", "{src}"},
       "out.7z",
       false},
  };
  const std::vector<OpenTool> openers = {
      {"brosk ZIP", "brosk ZIP", {extract, "{archive}"}},
      {"brosk ZIP stream", "brosk ZIP", {extract, "--stream-only", "{archive}"}},
      {"brosk .klna", "brosk .klna", {extract, "--password", "bench", "{archive}"}, false},
      {"brosk .klna, no KDF", "brosk .klna, no KDF", {extract, "--password", "bench", "{archive}"}},
      {"7zz x", "7zz -t7z -mhe -mx1", {"7zz", "x", "-y", "-bd", "-bso0", "-pbench", "-o{out}", "{archive}"}, false},
  };
  // Each opened archive sits alone in a folder of its own, which is cleared but for it after every run.
  auto open_folder = [](const fs::path& dir, const std::string& packer) {
    std::string name = "open-" + packer;
    std::replace_if(name.begin(), name.end(), [](char c) { return c == ' ' || c == ',' || c == '.'; }, '_');
    return dir / name;
  };

  fmt::print("{} processors; times are medians of {} runs\n", cores, options->runs);
  fmt::print("{:<28} {:<22} {:>8} {:>10} {:>9} {:>10}\n", "workload", "tool", "wall s", "size MiB", "peak MiB",
             "time/ZIP");
  for (const auto& w : workloads) {
    if (options->only.empty() ? w.memory : options->only != w.key) continue;
    const fs::path dir = options->data / w.key;
    const fs::path src = dir / "src";
    if (!fs::exists(src)) {
      fs::create_directories(dir);
      w.make(options->data, src);
    }
    fmt::print("{}\n", w.title);
    auto uses = [&](bool on_memory_tree) { return !w.memory || on_memory_tree; };
    auto opened = [&](const std::string& packer) {
      return std::any_of(openers.begin(), openers.end(),
                         [&](const OpenTool& o) { return o.from == packer && uses(o.on_memory_tree); });
    };
    std::map<std::string, std::vector<Measure>> packing, opening;
    std::map<std::string, std::uint64_t> sizes;
    std::vector<std::string> cmd;
    for (int r = 0; r < options->runs; ++r) {
      for (const auto& t : packers) {
        if (!uses(t.on_memory_tree)) continue;
        fill(cmd, t.argv, {{"{src}", src.string()}, {"{dir}", dir.string()}});
        sync();
        auto m = run_timed(cmd, dir / "time.txt");
        const fs::path out = dir / t.output;
        if (!m || !m->ok || !fs::exists(out)) {
          fmt::print(stderr, "{} failed on {}\n", t.name, w.title);
          return 1;
        }
        packing[t.name].push_back(*m);
        sizes[t.name] = fs::file_size(out);
        if (r + 1 == options->runs && opened(t.name)) {
          const fs::path folder = open_folder(dir, t.name);
          fs::remove_all(folder);
          fs::create_directories(folder);
          fs::rename(out, folder / t.output);
        } else {
          fs::remove(out);
        }
      }
    }
    for (int r = 0; r < options->runs; ++r) {
      for (const auto& o : openers) {
        if (!uses(o.on_memory_tree)) continue;
        const auto from = std::find_if(packers.begin(), packers.end(), [&](const PackTool& t) { return t.name == o.from; });
        const fs::path folder = open_folder(dir, o.from);
        const fs::path archive = folder / from->output;
        fill(cmd, o.argv, {{"{archive}", archive.string()}, {"{out}", (folder / "out").string()}});
        sync();
        auto m = run_timed(cmd, dir / "time.txt");
        if (!m || !m->ok) {
          fmt::print(stderr, "{} failed on {}\n", o.name, w.title);
          return 1;
        }
        opening[o.name].push_back(*m);
        brosk::bench::clear_outputs(folder, archive);
      }
    }
    for (const auto& t : packers)
      if (opened(t.name)) fs::remove_all(open_folder(dir, t.name));

    auto print = [&](const char* what, const std::map<std::string, std::vector<Measure>>& results, auto names,
                     bool with_size) {
      fmt::print("  {}\n", what);
      const double zip = median(results.at("brosk ZIP"));
      for (const auto& name : names) {
        if (!results.contains(name)) continue;
        const auto& v = results.at(name);
        const double wall = median(v);
        const std::string size =
            with_size ? fmt::format("{:.1f}", static_cast<double>(sizes[name]) / (1 << 20)) : std::string("-");
        fmt::print("{:<28} {:<22} {:>8.2f} {:>10} {:>9.1f} {:>9.2f}x\n", "", name, wall, size,
                   static_cast<double>(peak_of(v)) / 1024, zip > 0 ? wall / zip : 0.0);
      }
    };
    std::vector<std::string> pack_names, open_names;
    for (const auto& t : packers) pack_names.push_back(t.name);
    for (const auto& o : openers) open_names.push_back(o.name);
    print("packing", packing, pack_names, true);
    print("opening", opening, open_names, false);
    // The containers' own cost, the key derivation left out.
    const double pack_ratio = median(packing["brosk .klna, no KDF"]) / median(packing["brosk ZIP"]);
    const double open_ratio = median(opening["brosk .klna, no KDF"]) / median(opening["brosk ZIP"]);
    fmt::print("{:<28} .klna without KDF over ZIP: packing {:.2f}x (at most 1.15), opening {:.2f}x (at most 1.30)\n", "",
               pack_ratio, open_ratio);
    if (w.memory) {
      const std::uint64_t workers = std::min<std::uint64_t>(std::max(1u, std::thread::hardware_concurrency()), 16);
      const double allowed = static_cast<double>(2 * workers + 16);
      const double packing_extra =
          (static_cast<double>(peak_of(packing["brosk .klna, no KDF"])) - static_cast<double>(peak_of(packing["brosk ZIP"]))) / 1024;
      const double opening_extra =
          (static_cast<double>(peak_of(opening["brosk .klna, no KDF"])) - static_cast<double>(peak_of(opening["brosk ZIP stream"]))) / 1024;
      fmt::print("{:<28} memory beyond ZIP: packing {:.1f} MiB, opening {:.1f} MiB over streaming extraction "
                 "(allowed {:.0f} MiB: 2 x {} frames + 16)\n", "", packing_extra, opening_extra, allowed, workers);
    }
  }
  return 0;
}
