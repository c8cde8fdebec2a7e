// Single compressed files: one output file named after the archive, for every stream kind.
#include <gtest/gtest.h>

#include "support/stream_fixtures.hpp"
#include "format_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Codec& codec_named(const std::string& label) {
  for (const Codec& codec : all_codecs())
    if (codec.label == label) return codec;
  throw std::invalid_argument(label);
}

struct NameCase {
  std::string archive;  // the compressed file's name
  std::string codec;
  std::string output;   // the one file it extracts to
};

// GoogleTest finds this by argument-dependent lookup and prints the archive's name for a failing
// case; without it the parameter would show as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.archive; }

class SingleStreamNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SingleStreamNames, OutputIsNamedAfterTheArchive) {
  const NameCase& c = GetParam();
  const Codec& codec = codec_named(c.codec);
  BROSK_REQUIRE_TOOL(codec.tool);
  TempDir work;
  const auto content = compressible_bytes(300000, 9);
  write_file(work / c.archive, compressed_bytes(codec, work, "input", content));
  // The fixture is compressed under the name input, so both working names are cleared before the
  // run. fs::remove returns false, without throwing, for a file that does not exist.
  fs::remove(work / "input");
  fs::remove(work / ("input" + codec.suffix));
  const DetectedKind kind = kind_of_path(work / c.archive);
  // The expected kind follows the codec, not the suffix: photo.raw.Z is written with the gzip
  // codec and must be detected as that codec's kind.
  ASSERT_EQ(kind, (DetectedKind{ArchiveKind::Compressed, codec.kind}));
  TempDir out;
  JobProgress progress;
  const auto result = extract_archive(work / c.archive, kind, out.path(), progress);
  ASSERT_TRUE(result) << failure_text(result);
  const auto tree = read_tree(out.path(), false);
  // ASSERT rather than EXPECT, because begin() below must not be dereferenced on an empty tree.
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree.begin()->first, c.output);
  EXPECT_EQ(tree.begin()->second.data, std::string(content.begin(), content.end()));
  // Progress counts compressed bytes: the total is the archive's size, not the 300000 bytes
  // written.
  EXPECT_EQ(progress.bytes_done(), fs::file_size(work / c.archive));
}

// An upper-case .GZ is cut like .gz, while backup.tgz and the gzip data named photo.raw.Z keep
// their whole name and gain .out.
INSTANTIATE_TEST_SUITE_P(Names, SingleStreamNames,
                         ::testing::Values(NameCase{"notes.txt.gz", "gzip", "notes.txt"},
                                           NameCase{"DATA.GZ", "gzip", "DATA"},
                                           NameCase{"backup.tgz", "gzip", "backup.tgz.out"},
                                           NameCase{"photo.raw.bz2", "bzip2", "photo.raw"},
                                           NameCase{"photo.raw.Z", "gzip", "photo.raw.Z.out"},
                                           NameCase{"x.bin.xz", "xz", "x.bin"},
                                           NameCase{"x.bin.lzma", "lzma", "x.bin"},
                                           NameCase{"x.bin.lz", "lzip", "x.bin"},
                                           NameCase{"x.bin.zst", "zstd", "x.bin"},
                                           NameCase{"x.bin.lz4", "lz4", "x.bin"},
                                           NameCase{"pigz.gz", "pigz", "pigz"}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs unique names: notes.txt.gz becomes notes_txt_gz. Two archives
                           // that differ only in punctuation would collide.
                           std::string name = info.param.archive;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(SingleStream, TestRunWritesNothingAndStillDecodes) {
  BROSK_REQUIRE_TOOL("gzip");
  TempDir work;
  write_file(work / "notes.txt.gz", compressed_bytes(codec_named("gzip"), work, "input", compressible_bytes(50000)));
  // Only the archive may stay in work, since the check below expects exactly one file there; a
  // leftover input would look like output of the run.
  fs::remove(work / "input");
  fs::remove(work / "input.gz");
  JobProgress progress;
  // std::nullopt in place of a destination asks for a test run.
  const auto result = extract_archive(work / "notes.txt.gz", {ArchiveKind::Compressed, StreamKind::Gzip},
                                      std::nullopt, progress);
  ASSERT_TRUE(result) << failure_text(result);
  EXPECT_EQ(read_tree(work.path(), false).size(), 1u);
  EXPECT_EQ(progress.bytes_done(), fs::file_size(work / "notes.txt.gz"));
}

}  // namespace
}  // namespace brosk::test
