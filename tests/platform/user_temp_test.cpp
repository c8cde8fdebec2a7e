/*
 * Checks the choice of a private folder for temporary files. XDG_RUNTIME_DIR is taken when it is
 * fit for use; otherwise brosk/tmp under the cache folder is created or narrowed to its owner.
 * Something else standing in that place is an error and not a reason to look further. The last
 * test covers the XDG lookup of the config and cache folders.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/user_temp.hpp"
#include "platform/xdg_folders.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would be described itself and not its target. The mask drops the file type
// and keeps the permission, set-id and sticky bits, so a plain private folder compares equal to
// 0700.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(UserTempFolder, PrivateRuntimeFolderIsUsedAsItIs) {
  test::TempDir dir;
  const fs::path runtime = dir / "run";
  // The mode given at creation depends on the umask, so it is set outright afterwards.
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  test::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", runtime.string());
  auto folder = user_temp_folder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(*folder, runtime);
}

TEST(UserTempFolder, UnfitRuntimeFolderFallsBackToPrivateCacheFolder) {
  test::TempDir dir;
  fs::create_directory(dir / "open");
  ::chmod((dir / "open").c_str(), 0755);
  fs::create_directory(dir / "real");
  ::chmod((dir / "real").c_str(), 0700);
  // The link's target has a fitting mode, so it is being a link that rules this one out.
  fs::create_directory_symlink(dir / "real", dir / "link");
  const fs::path cache = dir / "cache";
  // A runtime folder others can enter, a link in its place, a relative path, a missing one, none at all.
  const std::optional<std::string> runtimes[] = {(dir / "open").string(), (dir / "link").string(), "run",
                                                 (dir / "missing").string(), std::nullopt};
  // The cache folder is shared by all the rounds: the first has to create brosk/tmp, the later
  // ones find it there and must accept it.
  for (const auto& runtime : runtimes) {
    SCOPED_TRACE(runtime.value_or("(unset)"));
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", runtime);
    env.set("XDG_CACHE_HOME", cache.string());
    auto folder = user_temp_folder();
    ASSERT_TRUE(folder) << folder.error().message();
    EXPECT_EQ(*folder, cache / "brosk" / "tmp");
    EXPECT_EQ(mode_of(cache / "brosk"), 0700u);
    EXPECT_EQ(mode_of(*folder), 0700u);
  }
}

TEST(UserTempFolder, OwnFolderLeftOpenIsNarrowed) {
  test::TempDir dir;
  fs::create_directories(dir / "cache" / "brosk" / "tmp");
  ::chmod((dir / "cache" / "brosk" / "tmp").c_str(), 0777);
  test::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  env.set("XDG_CACHE_HOME", (dir / "cache").string());
  auto folder = user_temp_folder();
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_EQ(mode_of(*folder), 0700u);
}

// Covers both levels of the path: under "cache" the last part, tmp, is a link to a folder, and
// under "cache2" brosk itself is a file.
TEST(UserTempFolder, LinkOrFileInPlaceOfOurFolderIsRefused) {
  test::TempDir dir;
  fs::create_directories(dir / "cache" / "brosk");
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", dir / "cache" / "brosk" / "tmp");
  fs::create_directories(dir / "cache2");
  test::write_file(dir / "cache2" / "brosk", "not a folder");
  for (const char* cache : {"cache", "cache2"}) {
    SCOPED_TRACE(cache);
    test::ScopedEnv env;
    env.set("XDG_RUNTIME_DIR", std::nullopt);
    env.set("XDG_CACHE_HOME", (dir / cache).string());
    auto folder = user_temp_folder();
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().kind(), IoErrorKind::PermissionDenied);
  }
}

TEST(XdgFolders, RelativeValuesAreIgnored) {
  test::ScopedEnv env;
  env.set("HOME", "/home/someone");
  // A relative path would depend on the current folder, so the default under HOME is used instead.
  env.set("XDG_CONFIG_HOME", "relative/config");
  env.set("XDG_CACHE_HOME", "/abs/cache");
  EXPECT_EQ(*xdg_config_home(), fs::path("/home/someone/.config"));
  EXPECT_EQ(*xdg_cache_home(), fs::path("/abs/cache"));
}

}  // namespace
}  // namespace brosk
