// Compressed fixtures made by the real command-line tools, shared by the decoder and detection tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "extract/archive_kind.hpp"
#include "actions/kind_detection.hpp"
#include "support/test_support.hpp"

namespace brosk {

// Readable failure output: "(Tar, Gzip)" rather than raw bytes.
inline void PrintTo(const DetectedKind& kind, std::ostream* os) {
  static constexpr const char* archives[] = {"SevenZip", "Rar", "Tar", "Compressed", "Cab", "Lzh",
                                             "Iso",      "Arj", "Klna", "Zip",       "?",   "Unknown"};
  static constexpr const char* streams[] = {"Gzip", "Bzip2", "Xz", "Lzma", "Lzip", "Zstd", "Lz4"};
  const auto a = static_cast<unsigned>(kind.archive);
  const auto s = static_cast<unsigned>(kind.stream);
  *os << "(" << (a < std::size(archives) ? archives[a] : "?") << ", "
      << (s < std::size(streams) ? streams[s] : kind.stream == StreamKind::None ? "None" : "?") << ")";
}

}  // namespace brosk

namespace brosk::test {

struct Codec {
  const char* label;                  // test name
  StreamKind kind;                    // what detection must find
  std::string tool;                   // program that must be installed
  std::vector<std::string> compress;  // argument vector before the input file; keeps the input
  std::string suffix;                 // appended to the input's name by the tool
  std::string tar_flag;               // tar's option for the same compression
};

inline const std::vector<Codec>& all_codecs() {
  static const std::vector<Codec> codecs{
      {"gzip", StreamKind::Gzip, "gzip", {"gzip", "-k", "-f"}, ".gz", "-z"},
      {"pigz", StreamKind::Gzip, "pigz", {"pigz", "-k", "-f"}, ".gz", "-Ipigz"},
      {"bzip2", StreamKind::Bzip2, "bzip2", {"bzip2", "-k", "-f"}, ".bz2", "-j"},
      {"xz", StreamKind::Xz, "xz", {"xz", "-k", "-f"}, ".xz", "-J"},
      {"lzma", StreamKind::Lzma, "xz", {"xz", "--format=lzma", "-k", "-f"}, ".lzma", "-Ixz --format=lzma"},
      {"lzip", StreamKind::Lzip, "lzip", {"lzip", "-k", "-f"}, ".lz", "--lzip"},
      {"zstd", StreamKind::Zstd, "zstd", {"zstd", "-q", "-k", "-f"}, ".zst", "--zstd"},
      {"lz4", StreamKind::Lz4, "lz4", {"lz4", "-q", "-f", "-m"}, ".lz4", "-Ilz4"},
  };
  return codecs;
}

// Test names and failure output show the label only.
inline void PrintTo(const Codec& codec, std::ostream* os) { *os << codec.label; }

// Compresses `input` with the codec's tool beside it; returns the compressed file's path.
inline std::filesystem::path compress_with(const Codec& codec, const std::filesystem::path& input) {
  std::vector<std::string> argv = codec.compress;
  argv.push_back(input.string());
  const ToolRun run = run_tool(argv);
  EXPECT_EQ(run.exit_code, 0) << codec.label << ": " << run.output;
  return input.string() + codec.suffix;
}

// Writes `bytes` as `dir/name`, compresses it and returns the compressed bytes.
inline std::vector<std::uint8_t> compressed_bytes(const Codec& codec, const TempDir& dir, const std::string& name,
                                                  const std::vector<std::uint8_t>& bytes) {
  write_file(dir / name, bytes);
  return read_file(compress_with(codec, dir / name));
}

// Text-like bytes followed by incompressible ones, so that every codec's output spans several reads.
inline std::vector<std::uint8_t> mixed_payload(std::size_t text_size, std::size_t random_size, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes = compressible_bytes(text_size, seed);
  const std::vector<std::uint8_t> noise = random_bytes(random_size, seed + 100);
  bytes.insert(bytes.end(), noise.begin(), noise.end());
  return bytes;
}

}  // namespace brosk::test
