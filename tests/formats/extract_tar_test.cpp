// The TAR branch end to end: every stream kind gives the tree Python's tarfile extracts, special entries
// never reach the disk, times follow the header's own field, a selection and a test run behave.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/stream_fixtures.hpp"
#include "format_test_helpers.hpp"
#include "support/tar_builder.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// The tree fixtures, made once for the whole suite.
class TarTree : public ::testing::Test {
 protected:
  // The folder is made before the tool check, so dir_ is set even where python3 is missing and
  // fixture() can always build a path. The fixtures themselves are then absent, which is why each
  // test asks for python3 before it opens one.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    if (!tool_available("python3")) return;
    const auto run =
        run_tool({"python3", (source_dir() / "tests/formats/make_tar_tree.py").string(), dir_->path().string()});
    ASSERT_EQ(run.exit_code, 0) << run.output;
  }
  // googletest runs this pair once for TarTree and again for the derived parameterised suite. Each
  // suite therefore gets its own folder, and the pointer is null between them.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path fixture(const std::string& name) { return dir_->path() / name; }
  static TempDir* dir_;
};
TempDir* TarTree::dir_ = nullptr;

// Inherits the static folder and fixture(), and adds the codec as the parameter, so each codec
// becomes a test of its own.
class TarTreeEveryStream : public TarTree, public ::testing::WithParamInterface<Codec> {};

TEST_F(TarTree, PlainTarGivesTarfilesTree) {
  BROSK_REQUIRE_TOOL("python3");
  for (const char* format : {"gnu", "pax"}) {
    SCOPED_TRACE(format);
    TempDir out;
    const fs::path archive = fixture(std::string("tree-") + format + ".tar");
    ASSERT_EQ(kind_of_path(archive), (DetectedKind{ArchiveKind::Tar, StreamKind::None}));
    JobProgress progress;
    const auto result = extract_archive(archive, kind_of_path(archive), out.path(), progress);
    ASSERT_TRUE(result) << failure_text(result);
    // The comparison covers item types, file bytes and file times in whole seconds. read_tree
    // leaves a folder's mtime at 0, so folder times play no part.
    EXPECT_EQ(read_tree(out.path()), read_tree(fixture(std::string("python-") + format)));
    EXPECT_EQ(progress.bytes_expected(), fs::file_size(archive));
  }
}

TEST_P(TarTreeEveryStream, CompressedTarGivesTheSameTree) {
  const Codec& codec = GetParam();
  BROSK_REQUIRE_TOOL("python3");
  BROSK_REQUIRE_TOOL(codec.tool);
  TempDir work;
  // Works on a copy in the test's own folder, so the compressor never touches the fixture shared
  // by the suite.
  fs::copy_file(fixture("tree-pax.tar"), work / "tree.tar");
  const fs::path archive = compress_with(codec, work / "tree.tar");
  const DetectedKind kind = kind_of_path(archive);
  ASSERT_EQ(kind, (DetectedKind{ArchiveKind::Tar, codec.kind}));
  TempDir out;
  JobProgress progress;
  const auto result = extract_archive(archive, kind, out.path(), progress);
  ASSERT_TRUE(result) << failure_text(result);
  EXPECT_EQ(read_tree(out.path()), read_tree(fixture("python-pax")));
  // Progress counts the compressed bytes read, out of the archive's size.
  EXPECT_EQ(progress.bytes_expected(), fs::file_size(archive));
  EXPECT_GT(progress.bytes_done(), 0u);
  // An upper bound rather than an equality, so a run may end without having read the archive's
  // last byte.
  EXPECT_LE(progress.bytes_done(), progress.bytes_expected());
}

// The codec's label becomes part of the test name, and googletest accepts only letters, digits and
// underscores there, without duplicates.
INSTANTIATE_TEST_SUITE_P(Codecs, TarTreeEveryStream, ::testing::ValuesIn(all_codecs()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(TarTree, SelectionExtractsOnlyTheChosenFolder) {
  BROSK_REQUIRE_TOOL("python3");
  TempDir out;
  JobProgress progress;
  // The selection names a folder, not its files. Everything below it must come along, and its
  // parent "docs" appears only because the path needs it.
  const auto result = extract_archive(fixture("tree-gnu.tar"), {ArchiveKind::Tar, StreamKind::None}, out.path(),
                                      progress, std::vector<std::string>{"docs/nested"});
  ASSERT_TRUE(result) << failure_text(result);
  std::vector<std::string> names;
  // read_tree returns a sorted map, so the names can be compared with a fixed list whatever order
  // the archive stores them in.
  for (const auto& [name, item] : read_tree(out.path(), false)) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "docs/nested", "docs/nested/deeper", "docs/nested/deeper/last.bin",
                                             "docs/nested/deeper/odd.bin"}));
}

TEST_F(TarTree, TestRunCreatesNothingNotEvenTheDestination) {
  BROSK_REQUIRE_TOOL("python3");
  BROSK_REQUIRE_TOOL("gzip");
  TempDir work;
  fs::copy_file(fixture("tree-gnu.tar"), work / "tree.tar");
  // Relies on gzip being the first codec: the tool check above and the StreamKind::Gzip passed
  // below both assume it.
  const fs::path archive = compress_with(all_codecs()[0], work / "tree.tar");
  fs::remove(work / "tree.tar");
  JobProgress progress;
  const auto result = extract_archive(archive, {ArchiveKind::Tar, StreamKind::Gzip}, std::nullopt, progress);
  ASSERT_TRUE(result) << failure_text(result);
  // With tree.tar removed, the compressed archive is the one item left, so a count of 1 shows that
  // the run wrote nothing beside it.
  EXPECT_EQ(read_tree(work.path(), false).size(), 1u);
  EXPECT_GT(progress.bytes_done(), 0u);

  // A test run still decodes every entry to its end: a stream cut inside the data is found.
  auto bytes = read_file(archive);
  bytes.resize(bytes.size() / 2);
  write_file(work / "cut.tar.gz", bytes);
  const auto cut = extract_archive(work / "cut.tar.gz", {ArchiveKind::Tar, StreamKind::Gzip}, std::nullopt);
  EXPECT_EQ(failure_text(cut), "TAR (compressed): the archive is truncated or damaged");
  // The archive and its cut copy: the failed run left nothing behind either.
  EXPECT_EQ(read_tree(work.path(), false).size(), 2u);
}

// Archives with every entry type, written by tarfile (links, FIFO, devices, contiguous, a global header).
TEST(TarSpecialEntries, OnlyFilesAndFoldersReachTheDisk) {
  BROSK_REQUIRE_TOOL("python3");
  TempDir fixtures;
  const auto made = run_tool({"python3", (source_dir() / "tests/formats_tar/make_tar_fixtures.py").string(),
                              fixtures.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  for (const char* format : {"gnu", "pax", "ustar"}) {
    SCOPED_TRACE(format);
    TempDir out;
    const auto result = extract_archive(fixtures / (std::string(format) + ".tar"),
                                        {ArchiveKind::Tar, StreamKind::None}, out.path());
    ASSERT_TRUE(result) << failure_text(result);
    const auto tree = read_tree(out.path());
    for (const char* absent : {"link", "hard", "fifo", "chr", "blk", "cont.bin"}) EXPECT_FALSE(tree.count(absent)) << absent;
    // Catches special items under names not listed above. read_tree does not follow symbolic
    // links, so a link shows as 'o' even if it points to a plain file.
    for (const auto& [name, item] : tree) EXPECT_NE(item.type, 'o') << name;
    // This entry follows the special ones, so finding it with the right text shows that the reader
    // skipped them by exactly their stored length.
    ASSERT_TRUE(tree.count("after.txt"));
    EXPECT_EQ(tree.at("after.txt").data, "after the special entries\n");
    EXPECT_EQ(tree.at("top.txt").mtime, 1'600'000'000);
    // 70001 is not a multiple of 512: the data fill 136 blocks and 369 bytes of another. The exact
    // size shows that the 143 bytes of padding are not written to the file.
    EXPECT_EQ(tree.at("dir/inner.bin").data.size(), 70001u);
  }
  // A time past eleven octal digits, written in base-256.
  TempDir out;
  ASSERT_TRUE(extract_archive(fixtures / "gnu.tar", {ArchiveKind::Tar, StreamKind::None}, out.path()));
  // Eleven octal digits reach at most 8^11 - 1 = 8589934591, and this time is 6 seconds beyond
  // that.
  EXPECT_EQ(read_tree(out.path()).at("future.txt").mtime, 8'589'934'597);
  // The name alone is longer than the 100-byte name field of a TAR header, so it has to come from
  // the GNU long-name entry.
  EXPECT_EQ(read_tree(out.path()).at("dir2/" + std::string(150, 'c')).data, "long GNU name\n");
}

TEST(TarSpecialEntries, SparseEntriesAndBadTimes) {
  TarBlock sparse = tar_header("sparse.img", 'S', 4, 0, TarMagic::Gnu);
  TarBlock bad_time = tar_header("bad-time.txt", '0', 3);
  // Offset 136 with length 12 is the modification time field, and 'x' is no octal digit. The
  // header is sealed again after the change because its checksum covers this field; otherwise the
  // run would fail on the checksum and never judge the time.
  tar_put(bad_time, 136, 12, "12x");
  tar_seal(bad_time);
  TarBlock negative_time = tar_header("negative-time.txt", '0', 3);
  // Twelve 0xFF bytes are -1 in base-256: the top bit marks the binary form and the rest is a
  // two's complement number.
  std::fill_n(negative_time.begin() + 136, 12, 0xFF);
  tar_seal(negative_time);
  TarBuilder b;
  b.block(sparse).data("held");
  // The pax form of a sparse file: the extended record applies to the next entry, which is itself
  // of a plain file type. Only the record tells the reader not to write it as an ordinary file.
  b.record('x', pax_record("GNU.sparse.major", "1") + pax_record("GNU.sparse.name", "pax-sparse.img"));
  b.file("GNUSparseFile.0/pax-sparse.img", "map and data");
  b.block(bad_time).data("bad").block(negative_time).data("neg").file("good.txt", "good").end();
  TempDir work;
  write_file(work / "special.tar", b.bytes());
  TempDir out;
  // Taken before the extraction and in whole seconds like the file times, so "not earlier" holds
  // even when everything happens within one second.
  const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  const auto result = extract_archive(work / "special.tar", {ArchiveKind::Tar, StreamKind::None}, out.path());
  ASSERT_TRUE(result) << failure_text(result);
  const auto tree = read_tree(out.path());
  std::vector<std::string> names;
  for (const auto& [name, item] : tree) names.push_back(name);
  // The exact list shows that both sparse forms are left out, the pax one under its stored name as
  // well as its real name.
  EXPECT_EQ(names, (std::vector<std::string>{"bad-time.txt", "good.txt", "negative-time.txt"}));
  // Without a time the file keeps the time it was written at.
  EXPECT_GE(tree.at("bad-time.txt").mtime, before);
  EXPECT_GE(tree.at("negative-time.txt").mtime, before);
  EXPECT_EQ(tree.at("good.txt").mtime, 1'600'000'000);
}

// The corpus probe of absolute, "..", drive-letter and device-path names: everything lands inside.
TEST(TarCorpusPaths, HostileNamesStayInsideTheDestination) {
  BROSK_REQUIRE_CORPUS();
  const fs::path probe = corpus_dir() / "libarchive" / "test_patterns_4.tar";
  TempDir root;
  // The destination is a folder inside root that does not exist yet, so a name that climbs one
  // level up would show as a neighbour of "out".
  const auto result = extract_archive(probe, {ArchiveKind::Tar, StreamKind::None}, root / "out");
  ASSERT_TRUE(result) << failure_text(result);
  EXPECT_EQ(read_tree(root.path(), false).begin()->first, "out");
  std::size_t files = 0;
  for (const auto& [name, item] : read_tree(root.path(), false)) {
    // The slash matters: a sibling such as "outside" also begins with "out" but is not inside the
    // destination.
    EXPECT_TRUE(name == "out" || name.starts_with("out/")) << name;
    EXPECT_NE(item.type, 'o') << name;
    files += item.type == 'f';
  }
  // Names with a ".." component are skipped, and several names fold onto one safe path.
  EXPECT_GT(files, 20u);
}

}  // namespace
}  // namespace brosk::test
