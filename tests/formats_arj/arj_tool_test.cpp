// Archives the installed archiver makes (every method, folders, empty files, many files, names with
// spaces) and the ARJ files of the shared corpus extract to what `arj x` makes of them, times
// included; a DOS host's times are local times.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/bytes.hpp"
#include "formats/arj/extract_arj.hpp"
#include "formats_arj/arj_builder.hpp"
#include "support/branch_run.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

const Branch arj_branch = [](SeekReader& input, const ExtractRequest& request, JobProgress& progress,
                             ExtractGuard& guard) { return extract_arj(input, request, progress, guard); };

// What `arj x` extracts into dest (created). Its exit code is kept for the caller.
int arj_extract(const fs::path& archive, const fs::path& dest) {
  fs::create_directories(dest);
  return run_tool({"arj", "x", "-y", archive.string()}, dest).exit_code;
}

void expect_same_as_arj(const fs::path& archive, const TempDir& tmp) {
  ASSERT_EQ(arj_extract(archive, tmp / "peer"), 0) << archive;
  const auto result = run_branch(arj_branch, archive, tmp / "ours");
  ASSERT_TRUE(result) << archive << ": " << error_text(result);
  const auto peer = snapshot_tree(tmp / "peer");
  const auto ours = snapshot_tree(tmp / "ours");
  EXPECT_EQ(ours, peer) << archive << "\nours:\n" << tree_listing(ours) << "peer:\n" << tree_listing(peer);
}

// A tree with the cases the archiver handles on its own: text that compresses, bytes that do not,
// an empty file, an empty folder, nested folders, names with spaces and many small files.
void make_source_tree(const fs::path& root) {
  write_file(root / "text.txt", compressible_bytes(300 * 1024, 3));
  write_file(root / "noise.bin", random_bytes(70 * 1024, 4));
  write_file(root / "empty.txt", std::string_view());
  write_file(root / "with space" / "a file name.txt", compressible_bytes(5000, 5));
  write_file(root / "deep" / "er" / "est.txt", std::string_view("x"));
  fs::create_directories(root / "empty folder");
  for (int i = 0; i < 120; ++i) write_file(root / "many" / fmt::format("f{:03}.txt", i), compressible_bytes(100 + i * 37, i));
}

class ArjMethods : public testing::TestWithParam<int> {};

TEST_P(ArjMethods, ExtractLikeTheArchiver) {
  BROSK_REQUIRE_TOOL("arj");
  TempDir tmp;
  make_source_tree(tmp / "src");
  const fs::path archive = tmp / "t.arj";
  const auto made = run_tool({"arj", "a", "-r", "-a1", "-y", fmt::format("-m{}", GetParam()), archive.string(), "*"},
                             tmp / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  expect_same_as_arj(archive, tmp);
  // Every file is there, byte for byte, beside the empty folder.
  const auto ours = snapshot_tree(tmp / "ours");
  EXPECT_TRUE(ours.at("empty folder").folder);
  EXPECT_EQ(ours.at("with space/a file name.txt").bytes.size(), 5000u);
  EXPECT_EQ(ours.size(), snapshot_tree(tmp / "src").size());
}

INSTANTIATE_TEST_SUITE_P(Stored, ArjMethods, testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Compressed, ArjMethods, testing::Values(1, 2, 3, 4));

fs::path corpus() { return corpus_dir(); }

TEST(ArjCorpus, ExtractLikeTheArchiver) {
  BROSK_REQUIRE_TOOL("arj");
  BROSK_REQUIRE_CORPUS();
  const std::vector<std::string> names{
      "sharpcompress/Archives/Arj.store.arj",           "sharpcompress/Archives/Arj.store.largefile.arj",
      "sharpcompress/Archives/Arj.method1.arj",         "sharpcompress/Archives/Arj.method1.largefile.arj",
      "sharpcompress/Archives/Arj.method2.arj",         "sharpcompress/Archives/Arj.method2.largefile.arj",
      "sharpcompress/Archives/Arj.method3.arj",         "sharpcompress/Archives/Arj.method3.largefile.arj",
      "sharpcompress/Archives/Arj.method4.arj",         "sharpcompress/Archives/Arj.method4.largefile.arj",
      "commons-compress/bla.arj",                       "commons-compress/bla.unix.arj"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    TempDir tmp;
    expect_same_as_arj(corpus() / name, tmp);
  }
}

// A name longer than a file name may be: neither the archiver nor we can make the file.
TEST(ArjCorpus, OverlongNameFailsLikeTheArchiver) {
  BROSK_REQUIRE_TOOL("arj");
  BROSK_REQUIRE_CORPUS();
  TempDir tmp;
  const fs::path archive = corpus() / "commons-compress/synthetic/long-name/long-name.arj";
  EXPECT_NE(arj_extract(archive, tmp / "peer"), 0);
  const auto result = run_branch(arj_branch, archive, tmp / "ours");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Io);
  EXPECT_NE(error_text(result).find("File name too long"), std::string::npos) << error_text(result);
  EXPECT_EQ(error_text(run_branch(arj_branch, archive, tmp / "test", BranchRunOptions::testing())), "")
      << "the entry itself is sound";
}

// The first volume of a set holds the start of an entry that goes on in the next volume: writing it
// as if it were the whole file would report a cut file as extracted.
TEST(ArjCorpus, VolumeSetFailsCleanly) {
  BROSK_REQUIRE_CORPUS();
  TempDir tmp;
  const auto result = run_branch(arj_branch, corpus() / "sharpcompress/Archives/Arj.store.split.arj", tmp / "out");
  EXPECT_EQ(error_text(result), "ARJ: Entries split across volumes are not supported");
  EXPECT_TRUE(snapshot_tree(tmp / "out").empty());
}

TEST(ArjCorpus, GarbledArchiveFailsAsDamagedData) {
  BROSK_REQUIRE_CORPUS();
  TempDir tmp;
  const auto result = run_branch(arj_branch, corpus() / "sharpcompress/Archives/Arj.encrypted.arj", tmp / "out");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), ArchiveError::Kind::Message);
  EXPECT_TRUE(error_text(result).starts_with("ARJ: ")) << error_text(result);
  for (const auto& [path, item] : snapshot_tree(tmp / "out")) EXPECT_TRUE(item.folder) << path;
}

// A DOS date and time, as a DOS host stores it.
std::uint32_t dos_time(int y, int mo, int d, int h, int mi, int s) {
  return static_cast<std::uint32_t>((y - 1980) << 25 | mo << 21 | d << 16 | h << 11 | mi << 5 | s / 2);
}

// The archiver's own archive with its first entry's basic header changed by `edit` and its CRC-32
// made again.
template <class Edit>
std::vector<std::uint8_t> patch_first_entry(std::vector<std::uint8_t> bytes, Edit edit) {
  const std::size_t local = 4 + load_le16(bytes, 2) + 4 + 2;  // id and size, basic header, CRC, no extension
  EXPECT_EQ(load_le16(bytes, local - 2), 0u) << "the main header has an extended header";
  const std::size_t size = load_le16(bytes, local + 2);
  const std::size_t basic = local + 4;
  edit(std::span(bytes).subspan(basic, size));
  const std::uint32_t crc = crc32_of(std::vector<std::uint8_t>(bytes.begin() + basic, bytes.begin() + basic + size));
  store_le32(bytes.data() + basic + size, crc);
  return bytes;
}

std::vector<std::uint8_t> as_dos_host(std::vector<std::uint8_t> bytes, std::uint32_t time) {
  return patch_first_entry(std::move(bytes), [&](std::span<std::uint8_t> basic) {
    basic[3] = 0;  // MS-DOS
    store_le32(basic.data() + 8, time);
  });
}

TEST(ArjTimes, DosHostTimesAreLocalUnixHostTimesAreUtc) {
  BROSK_REQUIRE_TOOL("arj");
  TempDir tmp;
  write_file(tmp / "src" / "a.txt", compressible_bytes(2000));
  ASSERT_EQ(run_tool({"arj", "a", "-y", "-m1", (tmp / "unix.arj").string(), "a.txt"}, tmp / "src").exit_code, 0);
  write_file(tmp / "dos.arj", as_dos_host(read_file(tmp / "unix.arj"), dos_time(2021, 6, 1, 12, 0, 0)));

  ScopedTimeZone tz("EET-2");
  // 2021-06-01 12:00:00 at UTC+2 is 10:00:00 UTC.
  expect_same_as_arj(tmp / "dos.arj", tmp);
  EXPECT_EQ(snapshot_tree(tmp / "ours").at("a.txt").mtime, 1622541600);
  // The Unix host's seconds do not move with the zone.
  TempDir other;
  ASSERT_TRUE(run_branch(arj_branch, tmp / "unix.arj", other / "ours"));
  EXPECT_EQ(snapshot_tree(other / "ours").at("a.txt").mtime, snapshot_tree(tmp / "src").at("a.txt").mtime);
}

// Compressed data that end before the size the header announces.
TEST(ArjTool, CompressedDataShorterThanTheirSize) {
  BROSK_REQUIRE_TOOL("arj");
  for (const int method : {1, 4}) {
    TempDir tmp;
    write_file(tmp / "src" / "a.txt", compressible_bytes(50000));
    ASSERT_EQ(run_tool({"arj", "a", "-y", fmt::format("-m{}", method), (tmp / "a.arj").string(), "a.txt"}, tmp / "src")
                  .exit_code,
              0);
    const auto longer = patch_first_entry(read_file(tmp / "a.arj"), [](std::span<std::uint8_t> basic) {
      store_le32(basic.data() + 16, 50000 + 100000);
    });
    EXPECT_EQ(error_text(run_branch_on(arj_branch, longer, tmp / "out")),
              "ARJ: Decompressed size does not match the original size")
        << "method " << method;
    EXPECT_FALSE(fs::exists(tmp / "out" / "a.txt"));
  }
}

}  // namespace
}  // namespace brosk::test
