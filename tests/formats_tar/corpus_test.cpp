// The TAR archives of the shared corpus (plain and compressed, as kind detection finds them) read the way
// bsdtar extracts them: the same regular files with the same bytes; entries that are not plain files
// or folders (links, devices, sparse files) are passed over. Damaged ones fail with a clear error.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "actions/kind_detection.hpp"
#include "codecs/stream_decoder.hpp"
#include "formats_tar/tar_read_helpers.hpp"
#include "platform/file.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

fs::path corpus() { return corpus_dir(); }

struct CorpusTar {
  fs::path path;
  StreamKind stream;
};

std::vector<CorpusTar> corpus_tars() {
  std::vector<CorpusTar> out;
  if (!fs::is_directory(corpus())) return out;
  for (const auto& item : fs::recursive_directory_iterator(corpus())) {
    if (!item.is_regular_file()) continue;
    const DetectedKind kind = kind_of_file(item.path());
    if (kind.archive == ArchiveKind::Tar) out.push_back({item.path(), kind.stream});
  }
  std::sort(out.begin(), out.end(), [](const CorpusTar& a, const CorpusTar& b) { return a.path < b.path; });
  return out;
}

// A name as an extractor places it: separators collapsed, "." dropped, a leading "/" ignored; nothing
// for a name with a ".." component, which no extractor writes.
std::optional<std::string> placed(const std::string& name) {
  std::string out;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") out += (out.empty() ? "" : "/") + part;
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::map<std::string, std::string> bsdtar_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (!item.is_regular_file() || item.is_symlink()) continue;
    const auto bytes = read_file(item.path());
    out[fs::relative(item.path(), dir).string()] = std::string(bytes.begin(), bytes.end());
  }
  return out;
}

TarWalk walk_file(const CorpusTar& tar) {
  auto file = File::open_read(tar.path);
  if (!file) return {{}, file.error()};
  if (tar.stream == StreamKind::None) return walk_tar(*file, DataMode::Read);
  auto decoder = open_stream_decoder(tar.stream, *file);
  if (!decoder) return {{}, decoder.error()};
  return walk_tar(**decoder, DataMode::Read);
}

// The command-line decompressor of each stream kind: bsdtar gets the plain TAR it makes, so that the
// comparison is about the TAR layer (one of bsdtar's own decoders stops early on a valid lzip file).
std::vector<std::string> decompressor(StreamKind stream) {
  switch (stream) {
    case StreamKind::Gzip: return {"gzip", "-dc"};
    case StreamKind::Bzip2: return {"bzip2", "-dc"};
    case StreamKind::Xz: return {"xz", "-dc"};
    case StreamKind::Lzma: return {"xz", "--format=lzma", "-dc"};
    case StreamKind::Lzip: return {"lzip", "-dc"};
    case StreamKind::Zstd: return {"zstd", "-dcq"};
    case StreamKind::Lz4: return {"lz4", "-dcq"};
    case StreamKind::None: break;
  }
  return {};
}

enum class Outcome {
  Agree,            // both read it; the same files with the same bytes
  BsdtarWarns,      // the same files, but bsdtar also fails to apply ACLs or name encodings
  SparseSkipped,    // the same files, but bsdtar also rebuilds sparse files, which we pass over
  BsdtarRefuses,    // we read it; bsdtar stops (a non-octal device number, a name too long to create)
  NamesDiffer,      // path-safety probe: bsdtar rewrites drive letters and "//?/" prefixes its own way
  BothFail,         // damaged: both stop with an error
};

const std::map<std::string, Outcome>& outcomes() {
  static const std::map<std::string, Outcome> known{
      {"commons-compress/COMPRESS-178-fail.tar", Outcome::BothFail},
      {"commons-compress/COMPRESS-279-fail.tar", Outcome::BothFail},
      {"commons-compress/COMPRESS-356.tar", Outcome::BothFail},
      {"commons-compress/COMPRESS-417.tar", Outcome::BsdtarRefuses},
      {"commons-compress/COMPRESS-529-fail.tar", Outcome::BothFail},
      {"commons-compress/COMPRESS-544_truncated_in_content-fail.tar", Outcome::BothFail},
      {"commons-compress/COMPRESS-544_truncated_in_padding-fail.tar", Outcome::BothFail},
      {"commons-compress/pax_gnu_sparse.tar", Outcome::SparseSkipped},
      {"commons-compress/posix01_sparse.tar", Outcome::SparseSkipped},
      {"commons-compress/synthetic/long-name/gnu-fail.tar", Outcome::BothFail},
      {"commons-compress/synthetic/long-name/pax-fail.tar", Outcome::BothFail},
      {"commons-compress/synthetic/long-name/pax.tar", Outcome::BsdtarRefuses},
      {"libarchive/test_acl_pax_posix1e.tar", Outcome::BsdtarWarns},
      {"libarchive/test_compat_star_acl_posix1e.tar", Outcome::BsdtarWarns},
      {"libarchive/test_patterns_4.tar", Outcome::NamesDiffer},
      {"libarchive/test_pax_filename_encoding.tar", Outcome::BsdtarWarns},
      {"libarchive/test_read_format_gtar_sparse_1_17_posix01.tar", Outcome::SparseSkipped},
      {"libarchive/test_read_format_gtar_sparse_1_17_posix10.tar", Outcome::SparseSkipped},
      {"libarchive/test_read_format_tar_acl_oob_read.tar", Outcome::BothFail},
      {"libarchive/test_read_format_tar_empty_filename.tar", Outcome::BsdtarRefuses},
      {"libarchive/test_read_format_tar_invalid_pax_size.tar", Outcome::BothFail},
      {"libarchive/test_read_format_tar_pax_g_large.tar", Outcome::BothFail},
  };
  return known;
}

TEST(TarCorpus, ReadsLikeBsdtarOrFailsClearly) {
  BROSK_REQUIRE_CORPUS();
  const std::vector<CorpusTar> tars = corpus_tars();
  ASSERT_FALSE(tars.empty()) << "no TAR files in " << corpus();
  for (const char* tool : {"bsdtar", "gzip", "bzip2", "xz", "lzip", "zstd", "lz4"}) BROSK_REQUIRE_TOOL(tool);
  std::size_t agreed = 0;
  for (const CorpusTar& tar : tars) {
    const std::string label = fs::relative(tar.path, corpus()).string();
    SCOPED_TRACE(label);
    const TarWalk walk = walk_file(tar);

    TempDir out;
    fs::path plain = tar.path;
    if (tar.stream != StreamKind::None) {
      std::vector<std::string> argv = decompressor(tar.stream);
      argv.push_back(tar.path.string());
      plain = out / "decoded.tar";
      // The decoded stream goes to a file; the paths travel as arguments, never as shell text.
      std::vector<std::string> shell{"sh", "-c", "\"$@\" > \"$0\"", plain.string()};
      shell.insert(shell.end(), argv.begin(), argv.end());
      // Its exit code is not asked: some files carry bytes after the stream, which gzip and lz4 report
      // after decoding everything, and which a TAR reader never reaches. A stream decoded short would
      // show as missing files below.
      run_tool(shell);
    }
    const fs::path extracted = out / "x";
    fs::create_directory(extracted);
    const ToolRun run = run_tool({"bsdtar", "-xf", plain.string(), "-C", extracted.string()});
    const auto theirs = bsdtar_files(extracted);

    std::map<std::string, std::string> files;
    std::set<std::string> others;
    for (const SeenEntry& e : walk.entries) {
      const auto name = placed(e.path);
      if (!name) continue;
      if (e.kind == TarEntryKind::File) files[*name] = e.data;
      else if (e.kind == TarEntryKind::Other) others.insert(*name);
    }
    std::size_t missing = 0, differ = 0, extra = 0;
    for (const auto& [name, data] : files) {
      auto it = theirs.find(name);
      if (it == theirs.end()) ++missing;
      else if (it->second != data) ++differ;
    }
    for (const auto& [name, data] : theirs)
      if (!files.count(name) && !others.count(name)) ++extra;

    const auto known = outcomes().find(label);
    const Outcome outcome = known == outcomes().end() ? Outcome::Agree : known->second;
    if (outcome == Outcome::BothFail) {
      ASSERT_TRUE(walk.error) << "read without error";
      EXPECT_EQ(walk.error->kind(), IoErrorKind::InvalidData) << walk.error->message();
      EXPECT_NE(run.exit_code, 0);
      continue;
    }
    ASSERT_FALSE(walk.error) << walk.error->message();
    switch (outcome) {
      case Outcome::Agree:
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(missing + differ + extra, 0u) << missing << " missing, " << differ << " differ, " << extra << " extra";
        ++agreed;
        break;
      case Outcome::BsdtarWarns:
        EXPECT_NE(run.exit_code, 0);
        EXPECT_EQ(missing + differ + extra, 0u) << missing << " missing, " << differ << " differ, " << extra << " extra";
        break;
      case Outcome::SparseSkipped:
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_EQ(missing + differ, 0u) << missing << " missing, " << differ << " differ";
        EXPECT_GT(extra, 0u);
        break;
      case Outcome::BsdtarRefuses:
        EXPECT_NE(run.exit_code, 0);
        break;
      case Outcome::NamesDiffer:
      case Outcome::BothFail:
        break;
    }
  }
  // The corpus holds well over a hundred readable TAR files; far fewer means the walk found the wrong ones.
  EXPECT_GT(agreed, 100u);
}

}  // namespace
}  // namespace brosk::test
