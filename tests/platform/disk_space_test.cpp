/*
 * Compares the reported free space with the standard library's figure, then checks that an
 * installed override replaces the system's answer until it is taken out.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/disk_space.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(DiskSpace, FreeSpaceOfARealFolderMatchesTheSystem) {
  test::TempDir dir;
  const auto free = free_space_of(dir.path());
  ASSERT_TRUE(free);
  const auto space = std::filesystem::space(dir.path());
  // Other programs write meanwhile; the two readings are close, not equal.
  const auto diff = *free > space.available ? *free - space.available : space.available - *free;
  // Allows a difference of 1 GiB, taken as larger minus smaller because the values are unsigned.
  EXPECT_LT(diff, 1ULL << 30);
  EXPECT_GT(*free, 0u);
  EXPECT_EQ(free_space_of(dir / "no" / "such" / "folder"), std::nullopt);
}

TEST(DiskSpace, OverrideAnswersUntilRemoved) {
  test::TempDir dir;
  std::filesystem::path asked;
  set_free_space_override([&](const std::filesystem::path& p) -> std::optional<std::uint64_t> {
    asked = p;
    return 12345;
  });
  EXPECT_EQ(free_space_of(dir.path()), 12345u);
  EXPECT_EQ(asked, dir.path());
  // An override that returns nothing is still an answer; the system is not asked instead.
  set_free_space_override([](const std::filesystem::path&) { return std::optional<std::uint64_t>(); });
  EXPECT_EQ(free_space_of(dir.path()), std::nullopt);
  // An empty function removes the override, which would otherwise outlive this test.
  set_free_space_override({});
  EXPECT_NE(free_space_of(dir.path()), std::nullopt);
}

}  // namespace
}  // namespace brosk
