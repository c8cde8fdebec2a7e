// The CAB files of the shared corpus extract as `cabextract` extracts them. Where the two must differ
// the table says why: Quantum folders, cabinet sets, names that are not safe, names in other code
// pages, and what the cabinet library refuses or accepts that cabextract does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "actions/kind_detection.hpp"
#include "formats/cab/extract_cab.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch cab_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_cab(input, request, guard, progress); };

enum class Expect {
  Same,          // the same files, bytes and times as cabextract
  SameContents,  // names in a code page each reader reads its own way: the same bytes under other names
  SameButTimes,  // an impossible DOS date: cabextract invents a time, we set none
  Fails,         // ours fails (cabextract fails too, or joins a cabinet set we do not read)
  FailsAfter,    // ours fails at a Quantum file, after writing what precedes it as cabextract does
  SafeSubset,    // names with ".." are passed over where cabextract rewrites them: fewer files, no error
  Empty,         // a table without files, or files the library refuses as a whole: nothing, no error
  Accepts,       // the library decodes data cabextract refuses (no checksum tells them apart)
};

struct CorpusCase {
  Expect expect;
  const char* text = "";  // the start of our error text, for the failing cases
};

// Cabinets whose expectation is not "the same as cabextract when it succeeds, a failure when it fails".
const std::map<std::string, CorpusCase>& exceptions() {
  static const std::map<std::string, CorpusCase> table{
      {"libarchive/test_read_format_cab_filename_cp932.cab", {Expect::SameContents}},
      {"libmspack/cabextract/test/cabs/encoding-koi8.cab", {Expect::SameContents}},
      {"libmspack/cabextract/test/cabs/encoding-latin1.cab", {Expect::SameContents}},
      {"libmspack/cabextract/test/cabs/encoding-sjis.cab", {Expect::SameContents}},
      {"libarchive/test_read_format_cab_lzx_literal_control.cab", {Expect::SameButTimes}},
      {"libmspack/cabextract/test/cabs/dirwalk-vulns.cab", {Expect::SafeSubset}},
      {"libmspack/cabextract/test/cabs/mixed.cab", {Expect::FailsAfter, "CAB: Quantum decompression is not yet supported."}},
      {"libmspack/cabextract/test/bugs/cve-2010-2801-qtm-flush.cab",
       {Expect::Fails, "CAB: Quantum decompression is not yet supported."}},
      {"libmspack/cabextract/test/bugs/qtm-max-size-block.cab",
       {Expect::Fails, "CAB: Quantum decompression is not yet supported."}},
      // Sets that cabextract joins from the neighbouring cabinets; the library reads no sets.
      {"libarchive/test_read_format_cab_multi.p1.cab", {Expect::Fails, "CAB: "}},
      {"libarchive/test_read_format_cab_multi.p2.cab", {Expect::Fails, "CAB: "}},
      {"libmspack/cabextract/test/cabs/split-1.cab", {Expect::Fails, "CAB: "}},
      {"libmspack/cabextract/test/cabs/split-2.cab", {Expect::Fails, "CAB: "}},
      {"libmspack/cabextract/test/cabs/split-3.cab", {Expect::Fails, "CAB: Multivolume cabinet file is unsupported"}},
      {"libmspack/cabextract/test/cabs/split-4.cab", {Expect::Fails, "CAB: "}},
      {"libmspack/cabextract/test/cabs/split-5.cab", {Expect::Fails, "CAB: "}},
      // The file table lies where the header says; cabextract reads the entries after the folders.
      {"libmspack/libmspack/test/test_files/cabd/hidden-files.cab", {Expect::SameContents}},
      // cabextract finds a cabinet further inside; the first header here is a decoy.
      {"libmspack/libmspack/test/test_files/cabd/search_tricky1.cab",
       {Expect::Fails, "CAB: File entry folder index out of bounds"}},
      // Data blocks of less than 32 KiB before a folder's last block: the library refuses them.
      {"libmspack/libmspack/test/test_files/cabd/reserve_---.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_--D.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_-F-.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_H--.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_H-D.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_HF-.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      {"libmspack/libmspack/test/test_files/cabd/reserve_HFD.cab", {Expect::Fails, "I/O error: Invalid CFDATA"}},
      // An LZX variant this version of the library does not decode.
      {"libarchive/test_read_format_cab_lzx_16bit.cab", {Expect::Fails, "I/O error: LZX decompression failed"}},
      {"libarchive/test_read_format_cab_lzx_invalid_history.cab", {Expect::Accepts}},
      {"libmspack/libmspack/test/test_files/cabd/bad_nofiles.cab", {Expect::Empty}},
      {"libmspack/cabextract/test/bugs/filename-read-violation-1.cab", {Expect::Empty}},
  };
  return table;
}

std::vector<fs::path> corpus_cabs() {
  std::vector<fs::path> out;
  for (const auto& item : fs::recursive_directory_iterator(corpus_dir())) {
    if (item.is_regular_file() && kind_of_file(item.path()).archive == ArchiveKind::Cab) out.push_back(item.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::multiset<std::string> contents(const std::map<std::string, TreeItem>& tree) {
  std::multiset<std::string> out;
  for (const auto& [path, item] : tree) {
    if (!item.folder) out.insert(item.bytes);
  }
  return out;
}

std::map<std::string, TreeItem> without_times(std::map<std::string, TreeItem> tree) {
  for (auto& [path, item] : tree) item.mtime = 0;
  return tree;
}

TEST(CabCorpus, ExtractLikeCabextract) {
  BROSK_REQUIRE_CORPUS();
  BROSK_REQUIRE_TOOL("cabextract");
  const auto cabs = corpus_cabs();
  EXPECT_GT(cabs.size(), 60u);
  for (const auto& cab : cabs) {
    const std::string rel = fs::relative(cab, corpus_dir()).generic_string();
    SCOPED_TRACE(rel);
    TempDir tmp;
    fs::create_directories(tmp / "peer");
    const int peer_rc = run_tool({"cabextract", "-q", "-d", (tmp / "peer").string(), cab.string()}).exit_code;
    const auto result = run_branch(cab_branch, cab, tmp / "ours");
    const auto peer = snapshot_tree(tmp / "peer");
    const auto ours = snapshot_tree(tmp / "ours");
    const auto found = exceptions().find(rel);
    const CorpusCase c = found != exceptions().end() ? found->second
                         : peer_rc == 0              ? CorpusCase{Expect::Same}
                                                     : CorpusCase{Expect::Fails};
    const std::string text = error_text(result);
    switch (c.expect) {
      case Expect::Same:
        EXPECT_EQ(text, "");
        EXPECT_EQ(ours, peer) << "ours:\n" << tree_listing(ours) << "peer:\n" << tree_listing(peer);
        break;
      case Expect::SameContents:
        EXPECT_EQ(text, "");
        EXPECT_EQ(contents(ours), contents(peer));
        break;
      case Expect::SameButTimes:
        EXPECT_EQ(text, "");
        EXPECT_EQ(without_times(ours), without_times(peer));
        break;
      case Expect::Fails:
        EXPECT_FALSE(result) << "succeeded";
        EXPECT_TRUE(text.starts_with(c.text)) << text;
        break;
      case Expect::FailsAfter:
        EXPECT_TRUE(text.starts_with(c.text)) << text;
        EXPECT_FALSE(ours.empty());
        for (const auto& [path, item] : ours) EXPECT_EQ(item, peer.at(path)) << path;
        break;
      case Expect::SafeSubset: {
        EXPECT_EQ(text, "");
        auto files = [](const std::map<std::string, TreeItem>& tree) {
          return std::count_if(tree.begin(), tree.end(), [](const auto& item) { return !item.second.folder; });
        };
        EXPECT_GT(files(ours), 0);
        EXPECT_LT(files(ours), files(peer));
        break;
      }
      case Expect::Empty:
        EXPECT_EQ(text, "");
        EXPECT_TRUE(ours.empty());
        break;
      case Expect::Accepts:
        EXPECT_NE(peer_rc, 0);
        EXPECT_EQ(text, "");
        break;
    }
  }
}

}  // namespace
}  // namespace brosk::test
