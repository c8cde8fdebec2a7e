/*
 * Checks that delete_temp_files removes a file that exists, takes a missing one without complaint
 * and leaves the caller's list empty.
 */
#include <gtest/gtest.h>

#include "archive/temp_files.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(DeleteTempFiles, DeletesWhatExistsAndIgnoresTheRest) {
  test::TempDir dir;
  test::write_file(dir / "a.part", "a");
  std::vector<std::filesystem::path> paths = {dir / "a.part", dir / "missing.part"};
  delete_temp_files(paths);
  EXPECT_TRUE(paths.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "a.part"));
}

}  // namespace
}  // namespace brosk
