#include <gtest/gtest.h>

#include <thread>

#include "archive/pack_archive.hpp"
#include "creation_fixture.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MiB = 1 << 20;

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> top_level_names(const std::vector<InputEntry>& list) {
  std::vector<std::string> names;
  for (const auto& e : list)
    if (e.name.find('/') == std::string::npos) names.push_back(e.name);
  return names;
}

TEST(PackInputs, TopLevelNamesAreMadeUniqueIgnoringCase) {
  test::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> paths;  // relative to dir
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"same file name", {"a/report.pdf", "b/report.pdf"}, {"report.pdf", "report (2).pdf"}},
      {"differing case", {"a/Report.pdf", "b/report.PDF"}, {"Report.pdf", "report (2).PDF"}},
      {"two folders", {"a/data", "b/data"}, {"data", "data (2)"}},
      {"leading dot", {"a/.profile", "b/.profile"}, {".profile", ".profile (2)"}},
      {"three times", {"a/x.tar.gz", "b/x.tar.gz", "c/X.TAR.GZ"}, {"x.tar.gz", "x.tar (2).gz", "X.TAR (3).GZ"}},
      {"Cyrillic case", {"a/Звіт", "b/звіт"}, {"Звіт", "звіт (2)"}},
  };
  for (const auto& rel : {"a/report.pdf", "b/report.pdf", "a/Report.pdf", "b/report.PDF", "a/.profile",
                          "b/.profile", "a/x.tar.gz", "b/x.tar.gz", "c/X.TAR.GZ", "a/Звіт", "b/звіт"})
    test::write_file(dir / rel, "x");
  test::write_file(dir / "a" / "data" / "inside.txt", "1");
  test::write_file(dir / "b" / "data" / "inside.txt", "2");
  for (const Case& c : cases) {
    std::vector<fs::path> paths;
    for (const auto& p : c.paths) paths.push_back(dir / p);
    JobProgress progress;
    auto list = collect_pack_inputs(paths, progress);
    ASSERT_TRUE(list) << c.what;
    EXPECT_EQ(top_level_names(*list), c.names) << c.what;
  }
  // A folder's content follows it under its unique name.
  JobProgress progress;
  auto list = collect_pack_inputs({dir / "a" / "data", dir / "b" / "data"}, progress);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[3].name, "data (2)/inside.txt");
}

TEST(PackInputs, InputsThatCannotBeUsedFailBeforeAnythingIsWritten) {
  test::TempDir dir;
  test::write_file(dir / "there.txt", "x");
  struct Case {
    const char* what;
    std::vector<fs::path> inputs;
    std::string message;
  };
  const Case cases[] = {
      {"nothing", {}, "nothing to archive"},
      {"missing second", {dir / "there.txt", dir / "gone.txt"}, "path does not exist: " + (dir / "gone.txt").string()},
      {"the root", {"/"}, "no name: /"},
  };
  for (const Case& c : cases) {
    PackRequest request;
    request.inputs = c.inputs;
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_FALSE(packed) << c.what;
    EXPECT_EQ(display_action_error(packed.error()), c.message) << c.what;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"there.txt"}) << c.what;
  }
  PackRequest named;
  named.inputs = {dir / "there.txt"};
  named.archive_name = "a:b";
  JobProgress progress;
  auto packed = pack_archive(named, progress);
  ASSERT_FALSE(packed);
  EXPECT_EQ(display_action_error(packed.error()), "the name cannot contain “:”");
}

TEST(PackArchive, TheArchiveLandsBesideTheFirstInputUnderAFreeName) {
  test::TempDir dir;
  test::write_file(dir / "a" / "notes.txt", test::compressible_bytes(3000));
  test::write_file(dir / "b" / "other.txt", "other");
  PackRequest request;
  request.inputs = {dir / "a" / "notes.txt", dir / "b" / "other.txt"};
  request.archive_name = "notes";
  for (const char* expected : {"notes.zip", "notes (2).zip"}) {
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_TRUE(packed) << display_action_error(packed.error());
    EXPECT_EQ(packed->archive, dir / "a" / expected);
    EXPECT_EQ(packed->files, 2u);
    EXPECT_EQ(packed->input_bytes, 3005u);
    EXPECT_EQ(packed->output_bytes, fs::file_size(packed->archive));
    EXPECT_EQ(packed->volumes, 1u);
    EXPECT_FALSE(packed->zip_aes);
    EXPECT_EQ(progress.bytes_done(), 3005u);
  }
  EXPECT_EQ(listing(dir / "a"), (std::vector<std::string>{"notes (2).zip", "notes.txt", "notes.zip"}));
  // The default name of one file is its stem.
  request.archive_name.reset();
  request.inputs = {dir / "b" / "other.txt"};
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->archive, dir / "b" / "other.zip");
}

TEST(PackArchive, VolumeSetsTakeTheFreeNameOfTheirFirstVolume) {
  test::TempDir dir;
  test::write_file(dir / "noise.jpg", test::random_bytes(2 * MiB + MiB / 2));
  test::write_file(dir / "noise.zip.001", "an old volume");
  PackRequest request;
  request.inputs = {dir / "noise.jpg"};
  request.volume_size = 1000;  // raised to 1 MiB
  request.password = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("pw"), 2);
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "noise (2).zip.001");
  EXPECT_EQ(packed->volumes, 3u);
  EXPECT_TRUE(packed->zip_aes);
  EXPECT_EQ(packed->output_bytes, fs::file_size(dir / "noise (2).zip.001") + fs::file_size(dir / "noise (2).zip.002") +
                                      fs::file_size(dir / "noise (2).zip.003"));
  EXPECT_EQ(fs::file_size(dir / "noise (2).zip.001"), MiB);
  // A volume size beyond the archive gives one file without a number; "noise (2).zip" counts as taken
  // by the set's first volume.
  request.volume_size = 100 * MiB;
  request.password.reset();
  JobProgress again;
  auto single = pack_archive(request, again);
  ASSERT_TRUE(single);
  EXPECT_EQ(single->archive, dir / "noise (3).zip");
  EXPECT_EQ(single->volumes, 1u);
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"noise (2).zip.001", "noise (2).zip.002",
                                                           "noise (2).zip.003", "noise (3).zip", "noise.jpg",
                                                           "noise.zip.001"}));
}

TEST(PackArchive, ACancelLeavesNoTemporaryFileOrVolume) {
  test::TempDir dir;
  test::write_file(dir / "big.txt", test::compressible_bytes(20 * MiB));
  for (const bool volumes : {false, true}) {
    PackRequest request;
    request.inputs = {dir / "big.txt"};
    if (volumes) request.volume_size = MiB;
    request.threads = 2;
    JobProgress progress;
    std::thread canceller([&] {
      while (progress.bytes_done() < 12 * MiB) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      progress.request_cancel();
    });
    auto packed = pack_archive(request, progress);
    canceller.join();
    ASSERT_FALSE(packed);
    EXPECT_EQ(packed.error().kind(), ActionError::Kind::Cancelled);
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"big.txt"}) << (volumes ? "volumes" : "single file");
  }
}

TEST(PackArchive, AFullDiskLeavesNothingBehind) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "needs a small file system, mounted as root";
  test::TempDir dir;
  test::SmallTmpfs small(dir / "small", "4m");
  ASSERT_TRUE(small.mounted());
  test::write_file(dir / "small" / "noise.jpg", test::random_bytes(2 * MiB + 100));
  for (const bool volumes : {false, true}) {
    PackRequest request;
    request.inputs = {dir / "small" / "noise.jpg"};
    if (volumes) request.volume_size = MiB;
    JobProgress progress;
    auto packed = pack_archive(request, progress);
    ASSERT_FALSE(packed);
    ASSERT_EQ(packed.error().kind(), ActionError::Kind::Archive);
    const IoError* io = packed.error().archive_error()->io_error();
    ASSERT_TRUE(io);
    EXPECT_EQ(io->kind(), IoErrorKind::StorageFull);
    EXPECT_EQ(listing(dir / "small"), std::vector<std::string>{"noise.jpg"}) << (volumes ? "volumes" : "single file");
  }
}

TEST(PackArchive, TheFixtureTreeRoundTripsThroughPeers) {
  test::TempDir dir;
  const auto tree = test::write_creation_tree(dir.path());
  PackRequest request;
  request.inputs = {tree};
  JobProgress progress;
  auto packed = pack_archive(request, progress);
  ASSERT_TRUE(packed) << display_action_error(packed.error());
  EXPECT_EQ(packed->archive, dir / "tree.zip");
  test::TempDir out;
  fs::rename(packed->archive, out / "tree.zip");
  test::expect_peers_accept(out / "tree.zip", dir.path());
}

}  // namespace
}  // namespace brosk
