// Archives written by Python's tarfile in its GNU, pax and ustar formats read the way tarfile reads them
// back: names (long ones through GNU records, pax records and the ustar prefix), kinds, sizes, times
// (base-256 included) and data, every special entry passed over.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats_tar/tar_read_helpers.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Decodes two digits at a time, so "6869" gives "hi". An empty string gives an empty result, and a
// single digit left over at the end is dropped.
std::string from_hex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Each line holds kind, size, time, name and data, split at blanks. Name and data travel as hex,
// so blanks or line breaks inside them cannot split a field. An entry without data simply lacks
// the last field, which then stays empty.
std::vector<SeenEntry> python_listing(const fs::path& file) {
  std::vector<SeenEntry> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, name, data;
    SeenEntry e;
    std::uint64_t mtime = 0;
    fields >> kind >> e.size >> mtime >> name >> data;
    e.kind = kind == "f" ? TarEntryKind::File : kind == "d" ? TarEntryKind::Directory : TarEntryKind::Other;
    e.mtime = mtime;
    e.path = from_hex(name);
    e.data = from_hex(data);
    out.push_back(std::move(e));
  }
  return out;
}

class PythonFixtures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // Without python3 the folder stays empty and the suite goes on; the test itself asks for the
    // tool before it touches any archive.
    if (!tool_available("python3")) return;
    const auto run = run_tool({"python3", (source_dir() / "tests/formats_tar/make_tar_fixtures.py").string(),
                               dir_->path().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  static void TearDownTestSuite() {
    // The folder is shared by the whole suite, so it is released here and not after a single test.
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};
TempDir* PythonFixtures::dir_ = nullptr;

TEST_F(PythonFixtures, EveryFormatReadsLikeTarfile) {
  BROSK_REQUIRE_TOOL("python3");
  for (const char* format : {"gnu", "pax", "ustar"}) {
    SCOPED_TRACE(format);
    const fs::path archive = dir_->path() / (std::string(format) + ".tar");
    const std::vector<SeenEntry> expected = python_listing(archive.string() + ".list");
    // A listing that cannot be opened reads as no entries at all, and this minimum turns that into
    // a failure.
    ASSERT_GE(expected.size(), 13u);
    // Skip mode must give the same names, kinds, sizes and times, which shows that next() finds
    // the following header without the data being read.
    for (const DataMode mode : {DataMode::Read, DataMode::Skip}) {
      const std::vector<std::uint8_t> bytes = read_file(archive);
      TarWalk walk = walk_tar(bytes, mode);
      ASSERT_FALSE(walk.error) << walk.error->message();
      // tarfile hides global headers and shows folder names without their slash.
      std::erase_if(walk.entries, [](const SeenEntry& e) { return e.type == 'g'; });
      // Entries are compared by position, so the counts must match before the loop indexes both
      // lists.
      ASSERT_EQ(walk.entries.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const SeenEntry& ours = walk.entries[i];
        const SeenEntry& theirs = expected[i];
        std::string path = ours.path;
        if (ours.kind == TarEntryKind::Directory && path.ends_with('/')) path.pop_back();
        EXPECT_EQ(path, theirs.path) << i;
        EXPECT_EQ(ours.kind, theirs.kind) << theirs.path;
        EXPECT_EQ(ours.size, theirs.size) << theirs.path;
        EXPECT_EQ(ours.mtime, theirs.mtime) << theirs.path;
        if (mode == DataMode::Read && ours.kind == TarEntryKind::File) {
          EXPECT_EQ(ours.data, theirs.data) << theirs.path;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brosk::test
