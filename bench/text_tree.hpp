// What the benchmarks of the older archive formats share: a tree of generated text files, timing a
// tool that extracts an archive into a fresh folder, medians and the ratio line.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "run_quiet.hpp"

namespace brosk::bench {

// Writes `total` bytes of English-like text in files of about `file_size` bytes into root (made
// afresh), spread over a few folders. Reproducible for a seed.
inline void write_text_tree(const std::filesystem::path& root, std::uint64_t total, std::uint64_t file_size,
                            std::uint32_t seed = 1) {
  static const char* const words[] = {
      "the",     "archive", "of",     "and",     "file",   "a",       "to",     "in",      "is",
      "data",    "with",    "for",    "that",    "header", "method",  "it",     "stream",  "on",
      "bytes",   "window",  "as",     "block",   "copy",   "by",      "table",  "code",    "this",
      "length",  "from",    "be",     "entry",   "name",   "folder",  "or",     "time",    "at",
      "size",    "are",     "which",  "an",      "was",    "but",     "not",    "all",     "decoder",
      "huffman", "literal", "offset", "history", "output", "reader",  "writer", "format",  "volume",
      "catalog", "letter",  "summer", "winter",  "river",  "mountain", "city",  "village", "morning"};
  std::filesystem::remove_all(root);
  std::mt19937 random(seed);
  std::uint64_t written = 0;
  int index = 0;
  while (written < total) {
    const auto dir = root / fmt::format("part{:02}", index % 8);
    std::filesystem::create_directories(dir);
    std::string text;
    const std::uint64_t want = std::min(file_size, total - written);
    text.reserve(want + 16);
    int column = 0;
    while (text.size() < want) {
      const char* w = words[random() % std::size(words)];
      text += w;
      column += static_cast<int>(std::char_traits<char>::length(w)) + 1;
      if (column > 72) {
        text += random() % 6 == 0 ? ".\n" : "\n";
        column = 0;
      } else {
        text += ' ';
      }
    }
    text.resize(want);
    std::ofstream(dir / fmt::format("text{:04}.txt", index), std::ios::binary) << text;
    written += want;
    ++index;
  }
}

// The options every one of these benchmarks takes: --runs N (5), --mib M (256), and where its work goes.
struct TextBench {
  int runs = 5;
  std::uint64_t mib = 256;
  std::filesystem::path work;    // a fresh folder of this process, removed by the caller
  std::filesystem::path source;  // the generated text tree inside it
  std::string self;              // this program, for its extract mode
};

// Reads the options and writes the text tree (files of 1 MiB) under a folder named after `name`.
inline TextBench prepare_text_bench(int argc, char** argv, const char* name) {
  TextBench b;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") b.runs = std::max(1, std::atoi(argv[i + 1]));
    if (std::string(argv[i]) == "--mib") b.mib = static_cast<std::uint64_t>(std::max(1, std::atoi(argv[i + 1])));
  }
  b.work = std::filesystem::temp_directory_path() / fmt::format("brosk-bench-{}-{}", name, getpid());
  b.source = b.work / "text";
  write_text_tree(b.source, b.mib << 20, 1 << 20);
  b.self = std::filesystem::canonical("/proc/self/exe").string();
  return b;
}

// Seconds one run of argv takes (a tool extracting into scratch), with scratch emptied before and after.
inline double seconds_of(const std::vector<std::string>& argv, const std::filesystem::path& scratch) {
  std::filesystem::remove_all(scratch);
  std::filesystem::create_directories(scratch);
  const auto start = std::chrono::steady_clock::now();
  const int rc = run_quiet(argv);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc != 0) std::fprintf(stderr, "%s failed (%d)\n", argv[0].c_str(), rc);
  std::filesystem::remove_all(scratch);
  return s;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace brosk::bench
