// Opening and listing a 100,000-entry ZIP archive with our reader, next to `unzip -l` and `7zz l` on the
// same file. Prints the median wall time of each and the peers' time over ours.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "zipread/zip_archive.hpp"

#include "run_quiet.hpp"

namespace {

using brosk::bench::run_quiet;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// More than the 65,535 entries a classic ZIP end record can count, so the archive needs the ZIP64
// records too.
constexpr int entries = 100000;
// An odd count gives a true middle: with 7 sorted times, index 3 has three on either side.
constexpr int runs = 7;

// Times repeated calls of once, which returns whether it succeeded. The first failure abandons the
// measurement and returns -1, a value no real duration can take, so callers test for a negative
// result.
template <class F>
double median_seconds(F&& once) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    if (!once()) return -1;
    t.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// What a listing shows per entry: size, date, time and name, formatted as unzip -l does.
bool list_ours(const fs::path& zip, std::size_t& listed) {
  auto file = brosk::File::open_read(zip);
  if (!file) return false;
  auto archive = brosk::ZipArchive::open(*file);
  if (!archive) {
    fmt::print(stderr, "open failed: {}\n", archive.error().message());
    return false;
  }
  std::string out;
  for (const auto& e : archive->entries()) {
    // The DOS date packs year since 1980, month and day into 7, 4 and 5 bits: 22639 is 44, 3, 15
    // and prints as 03-15-2024. The time 27456 gives 13:26; its low five bits, the seconds, are
    // dropped.
    fmt::format_to(std::back_inserter(out), "{:>9} {:02}-{:02}-{:04} {:02}:{:02}   {}\n", e.uncompressed_size, (e.dos_date >> 5) & 15,
                       e.dos_date & 31, 1980 + (e.dos_date >> 9), e.dos_time >> 11, (e.dos_time >> 5) & 63,
                       std::string_view(reinterpret_cast<const char*>(e.name.data()), e.name.size()));
  }
  // Written where the peers' listings go, so all three do the same work.
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (!sink) return false;
  std::fwrite(out.data(), 1, out.size(), sink);
  std::fclose(sink);
  // Passed out so that main can tell a complete listing from one that merely succeeded.
  listed = archive->entries().size();
  return !out.empty();
}

}  // namespace

int main() {
  fs::path dir = fs::temp_directory_path() / fmt::format("brosk-bench-zip-list-{}", getpid());
  fs::create_directories(dir);
  fs::path zip = dir / "many.zip";
  fs::path script = dir / "make.py";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    // Entry 12345 becomes folder012/file012345.txt, so each folder holds 1000 files. In Python %
    // and * bind equally from the left, so the formatted line is repeated four times.
    std::fputs(
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(int(sys.argv[2])):\n"
        "        z.writestr('folder%03d/file%06d.txt' % (i // 1000, i), 'line %d\\n' % i * 4)\n",
        f);
    // Closing flushes the script to disk, which must happen before python3 reads it.
    std::fclose(f);
  }
  if (run_quiet({"python3", script.string(), zip.string(), std::to_string(entries)}) != 0) {
    fmt::print(stderr, "python3 could not write the archive\n");
    return 1;
  }
  fmt::print("archive: {} entries, {:.1f} MiB\n", entries, static_cast<double>(fs::file_size(zip)) / (1 << 20));

  std::size_t listed = 0;
  double ours = median_seconds([&] { return list_ours(zip, listed); });
  if (ours < 0 || listed != static_cast<std::size_t>(entries)) {
    fmt::print(stderr, "our listing failed\n");
    return 1;
  }
  fmt::print("brosk open+list : {:8.1f} ms\n", ours * 1000);
  // Leaves out the formatting and writing, so the gap to the figure above is roughly what the
  // listing itself costs.
  double open_only = median_seconds([&] {
    auto file = brosk::File::open_read(zip);
    return file && brosk::ZipArchive::open(*file).has_value();
  });
  fmt::print("brosk open only : {:8.1f} ms\n", open_only * 1000);
  struct Peer {
    const char* label;
    std::vector<std::string> argv;
  };
  for (const Peer& p : {Peer{"unzip -l", {"unzip", "-l", zip.string()}}, Peer{"7zz l", {"7zz", "l", zip.string()}}}) {
    // Includes starting the peer's process, while our listing runs inside this one. A missing tool
    // and a nonzero exit both end as not available.
    double t = median_seconds([&] { return run_quiet(p.argv) == 0; });
    if (t < 0) {
      fmt::print("{:<16}: not available\n", p.label);
      continue;
    }
    // A peer at 120 ms against our 40 ms prints 3.00x, so above 1 means ours is faster.
    fmt::print("{:<16}: {:8.1f} ms   ratio {:.2f}x (peer time / brosk time)\n", p.label, t * 1000, t / ours);
  }
  fs::remove_all(dir);
  return 0;
}
