// The LZH files of the shared corpus (archives from 22 LHA programs, the generated, length and
// regression sets, other readers' samples) extract as `lhasa` extracts them. Names are compared
// without case: lhasa lowers the all-capital names of DOS archives. Where the two must differ the table
// says why: unsafe names, links, MacBinary wrappers, code pages, damaged data, and archives the
// installed lhasa predates (its newer results are in the corpus's lhasa/output).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "actions/kind_detection.hpp"
#include "formats/lzh/extract_lzh.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, TreeItem>;

const Branch lzh_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_lzh(input, request, guard, progress); };

enum class Expect {
  Same,          // the same files, bytes and times as lhasa
  SameAs,        // the same as lhasa makes of `other` (the same content at another header level)
  NewerLhasa,    // the files that the newer lhasa's recorded run extracted
  MacBinary,     // lhasa takes the data fork out of the MacBinary wrapper; we keep what is stored
  OtherNames,    // names in a code page or encoding each reader reads its own way: the same bytes
  ExtraFolder,   // an empty entry named as a folder: we make the folder, lhasa nothing
  Unsafe,        // names with "..", control characters or links: ours differ by design; no error
  Succeeds,      // the installed lhasa stops early (its version predates the writer); ours extracts all
  Fails,         // the data or headers are damaged: ours fails with text
};

struct CorpusCase {
  Expect expect;
  const char* detail = "";  // the other archive (SameAs) or the start of our error text (Fails)
};

const std::map<std::string, CorpusCase>& exceptions() {
  static const std::map<std::string, CorpusCase> table{
      {"commons-compress/test-macos-l0.lha", {Expect::SameAs, "commons-compress/test-macos-l1.lha"}},
      {"lhasa/archives/lha_osk_201/h0_subdir.lzh", {Expect::Succeeds}},
      {"lhasa/archives/lha_unix114i/h0_subdir.lzh", {Expect::NewerLhasa}},
      // An OS/2 extended-attribute file named as the folder, then the folder itself (as a free name).
      {"lhasa/archives/lh2_222/easubdir.lzh", {Expect::Succeeds}},
      {"lhasa/archives/lha_unix114i/h1_symlink3.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h2_symlink3.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h0_symlink.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h1_symlink.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h1_symlink2.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h2_symlink.lzh", {Expect::Unsafe}},
      {"lhasa/archives/lha_unix114i/h2_symlink2.lzh", {Expect::Unsafe}},
      {"lhasa/archives/regression/symlink2.lzh", {Expect::Unsafe}},
      {"lhasa/archives/regression/symlink3.lzh", {Expect::Unsafe}},
      {"lhasa/archives/regression/badterm.lzh", {Expect::Unsafe}},
      {"lhasa/archives/regression/dotdot.lzh", {Expect::Unsafe}},
      {"lhasa/archives/maclha_224/l1_lh0.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l1_lh1.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l1_lh5.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l1_subdir.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l2_full_subdir.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l2_lh0.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l2_lh1.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l2_lh5.lzh", {Expect::MacBinary}},
      {"lhasa/archives/maclha_224/l2_subdir.lzh", {Expect::MacBinary}},
      {"libarchive/test_read_format_lha_filename_cp932.lzh", {Expect::OtherNames}},
      {"libarchive/test_read_format_lha_filename_utf16.lzh", {Expect::OtherNames}},
      {"libarchive/test_read_format_lha_amiga_script.lha", {Expect::ExtraFolder}},
      {"lhasa/archives/regression/truncated.lzh", {Expect::Fails, "I/O error: unexpected end of compressed data"}},
      // LHARK stores its own variant of the method under the -lh7- name.
      {"lhasa/archives/lhark04d/lh7.lzh", {Expect::Fails, "I/O error: while decompressing: "}},
      // A level 3 header claiming 4 GiB ends the archive after the entries before it; lhasa stops silently.
      {"libarchive/test_read_format_lha_oversize_header.lzh",
       {Expect::Fails, "LZH: while parsing LHA header: invalid header size"}},
      {"libarchive/test_read_format_lha_symlink_missing_target.lzh",
       {Expect::Fails, "LZH: while parsing LHA header: invalid file name length"}},
  };
  return table;
}

std::vector<fs::path> corpus_lzhs() {
  std::vector<fs::path> out;
  for (const auto& item : fs::recursive_directory_iterator(corpus_dir())) {
    if (item.is_regular_file() && kind_of_file(item.path()).archive == ArchiveKind::Lzh) out.push_back(item.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Tree lowered(const Tree& tree) {
  Tree out;
  for (const auto& [path, item] : tree) {
    std::string key = path;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    out[key] = item;
  }
  return out;
}

Tree lhasa_tree(const fs::path& archive, const fs::path& dest, int* exit_code = nullptr) {
  fs::create_directories(dest);
  const int rc = run_tool({"lhasa", "xqw=" + dest.string(), archive.string()}).exit_code;
  if (exit_code != nullptr) *exit_code = rc;
  return lowered(snapshot_tree(dest));
}

std::multiset<std::string> contents(const Tree& tree) {
  std::multiset<std::string> out;
  for (const auto& [path, item] : tree) {
    if (!item.folder) out.insert(item.bytes);
  }
  return out;
}

std::set<std::string> files_of(const Tree& tree) {
  std::set<std::string> out;
  for (const auto& [path, item] : tree) {
    if (!item.folder) out.insert(path);
  }
  return out;
}

// The names the newer lhasa reported extracting ("<name>\t- Melted"), from its recorded output.
std::set<std::string> recorded_names(const fs::path& archive) {
  const fs::path rel = fs::relative(archive, corpus_dir() / "lhasa" / "archives");
  const auto text = read_file(corpus_dir() / "lhasa" / "output" / rel.parent_path() / (rel.filename().string() + "-e.txt"));
  std::string s(text.begin(), text.end());
  std::replace(s.begin(), s.end(), '\r', '\n');
  std::set<std::string> out;
  for (std::size_t at = 0; (at = s.find("\t- Melted", at)) != std::string::npos; ++at) {
    const std::size_t start = s.rfind('\n', at);
    out.insert(s.substr(start == std::string::npos ? 0 : start + 1, at - (start == std::string::npos ? 0 : start + 1)));
  }
  return out;
}

TEST(LzhCorpus, ExtractLikeLhasa) {
  BROSK_REQUIRE_CORPUS();
  BROSK_REQUIRE_TOOL("lhasa");
  const auto archives = corpus_lzhs();
  EXPECT_GT(archives.size(), 180u);
  for (const auto& archive : archives) {
    const std::string rel = fs::relative(archive, corpus_dir()).generic_string();
    SCOPED_TRACE(rel);
    TempDir tmp;
    int peer_rc = 0;
    const Tree peer = lhasa_tree(archive, tmp / "peer", &peer_rc);
    const auto result = run_branch(lzh_branch, archive, tmp / "ours");
    const Tree ours = lowered(snapshot_tree(tmp / "ours"));
    const std::string text = error_text(result);
    const auto found = exceptions().find(rel);
    const CorpusCase c = found != exceptions().end()      ? found->second
                         : peer_rc == 0 && !peer.empty() ? CorpusCase{Expect::Same}
                                                         : CorpusCase{Expect::Fails};
    if (c.expect != Expect::Fails) {
      EXPECT_EQ(text, "");
    }
    switch (c.expect) {
      case Expect::Same: EXPECT_EQ(ours, peer) << "ours:\n" << tree_listing(ours) << "peer:\n" << tree_listing(peer); break;
      case Expect::SameAs: EXPECT_EQ(ours, lhasa_tree(corpus_dir() / c.detail, tmp / "other")); break;
      case Expect::NewerLhasa: {
        std::set<std::string> names;
        for (const auto& f : files_of(ours)) names.insert(fs::path(f).filename().string());
        EXPECT_EQ(names, recorded_names(archive));
        break;
      }
      case Expect::MacBinary:
        ASSERT_EQ(files_of(ours), files_of(peer));
        for (const auto& path : files_of(peer)) {
          const auto& data = peer.at(path).bytes;
          ASSERT_GE(ours.at(path).bytes.size(), 128 + data.size()) << path;
          EXPECT_EQ(ours.at(path).bytes.substr(128, data.size()), data) << path;
        }
        break;
      case Expect::OtherNames: EXPECT_EQ(contents(ours), contents(peer)); break;
      case Expect::ExtraFolder: {
        Tree without = ours;
        std::erase_if(without, [](const auto& item) { return item.second.folder && item.second.bytes.empty(); });
        Tree peer_files = peer;
        std::erase_if(peer_files, [](const auto& item) { return item.second.folder; });
        EXPECT_EQ(without, peer_files);
        EXPECT_GT(ours.size(), peer.size());
        break;
      }
      case Expect::Unsafe: EXPECT_LE(files_of(ours).size(), std::max<std::size_t>(files_of(peer).size(), 2)); break;
      case Expect::Succeeds: EXPECT_GT(files_of(ours).size(), files_of(peer).size()); break;
      case Expect::Fails:
        EXPECT_FALSE(result) << "succeeded";
        EXPECT_TRUE(text.starts_with(c.detail)) << text;
        break;
    }
  }
}

}  // namespace
}  // namespace brosk::test
