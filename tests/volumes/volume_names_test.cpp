/*
 * Checks how finished temporary volumes get their final name in a folder and when a name counts as
 * taken. The tests build small numbered files in a temporary folder of their own, pass them to
 * finalize_volume_names, and then compare the returned path or error with what is on disk. The
 * language used for error texts is shared state, so the test that changes it also sets it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "locales/language.hpp"
#include "support/test_support.hpp"
#include "volumes/volume_names.hpp"
#include "volumes/volume_writer.hpp"

namespace brosk {
namespace {

// Numbers start at 1, and each file holds "volume N", which is 8 bytes while N has one digit. The
// size checks of 8 below rely on that, so count has to stay under 10 there.
std::vector<std::filesystem::path> make_volumes(const test::TempDir& dir, int count) {
  std::vector<std::filesystem::path> paths;
  for (int i = 1; i <= count; ++i) {
    paths.push_back(volume_path(dir / "~brosk-7-1.part", static_cast<std::uint32_t>(i)));
    test::write_file(paths.back(), "volume " + std::to_string(i));
  }
  return paths;
}

TEST(VolumeNameTaken, ThePlainNameOrItsFirstVolume) {
  test::TempDir dir;
  test::write_file(dir / "a.zip", "x");
  test::write_file(dir / "b.zip.001", "x");
  // The link target does not exist, so a check that followed links would wrongly call c.zip free.
  ASSERT_EQ(symlink("nowhere", (dir / "c.zip").c_str()), 0);
  EXPECT_TRUE(volume_name_taken(dir.path(), "a.zip"));
  EXPECT_TRUE(volume_name_taken(dir.path(), "b.zip"));
  EXPECT_TRUE(volume_name_taken(dir.path(), "c.zip")) << "a dangling link takes the name";
  EXPECT_FALSE(volume_name_taken(dir.path(), "d.zip"));
}

TEST(FinalizeVolumeNames, OneVolumeBecomesAPlainArchive) {
  test::TempDir dir;
  const auto volumes = make_volumes(dir, 1);
  auto final_path = finalize_volume_names(volumes, dir.path(), "x", "zip");
  ASSERT_TRUE(final_path);
  EXPECT_EQ(*final_path, dir / "x.zip");
  EXPECT_EQ(test::read_file(dir / "x.zip").size(), 8u);
  EXPECT_FALSE(std::filesystem::exists(volumes[0]));
}

TEST(FinalizeVolumeNames, SeveralVolumesAreNumberedAndTakenNamesAreSkipped) {
  test::TempDir dir;
  // These 14 bytes differ in length from the 8 of a volume, so the last check would notice if the
  // file were replaced.
  test::write_file(dir / "x.zip.001", "someone else's");
  const auto volumes = make_volumes(dir, 3);
  auto final_path = finalize_volume_names(volumes, dir.path(), "x", "zip");
  ASSERT_TRUE(final_path);
  // The whole set moves to the new stem "x (2)", and the returned path is its first volume, not
  // the bare archive name.
  EXPECT_EQ(*final_path, dir / "x (2).zip.001");
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(test::read_file(dir / ("x (2).zip.00" + std::to_string(i))).size(), 8u);
  EXPECT_EQ(test::read_file(dir / "x.zip.001").size(), 14u);
}

TEST(FinalizeVolumeNames, ATargetTakenMidwayLeavesNoPartialSet) {
  test::TempDir dir;
  test::write_file(dir / "x.klna.003", "occupied");  // not looked at by the free-name test
  // Four volumes put the collision in the middle: numbers 1 and 2 have free targets, 3 does not.
  const auto volumes = make_volumes(dir, 4);
  auto final_path = finalize_volume_names(volumes, dir.path(), "x", "klna");
  ASSERT_FALSE(final_path);
  EXPECT_EQ(final_path.error().kind(), IoErrorKind::AlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.klna.001"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x.klna.002"));
  EXPECT_EQ(test::read_file(dir / "x.klna.003").size(), 8u);
  // Volumes already renamed must be back under their temporary names, so that a failed call loses
  // no data.
  for (const auto& v : volumes) EXPECT_TRUE(std::filesystem::exists(v)) << v;
}

TEST(FinalizeVolumeNames, NoVolumesIsAnError) {
  test::TempDir dir;
  auto final_path = finalize_volume_names({}, dir.path(), "x", "zip");
  ASSERT_FALSE(final_path);
  EXPECT_EQ(final_path.error().message(), "no volumes");
  set_current_language(UiLanguage::Uk);
  auto in_ukrainian = finalize_volume_names({}, dir.path(), "x", "zip");
  // English is restored before the assertions because a failing ASSERT leaves the test at once.
  // The message is read after the switch, so its language must have been settled when the error
  // was made.
  set_current_language(UiLanguage::En);
  ASSERT_FALSE(in_ukrainian);
  EXPECT_EQ(in_ukrainian.error().message(), "немає томів");
}

}  // namespace
}  // namespace brosk
