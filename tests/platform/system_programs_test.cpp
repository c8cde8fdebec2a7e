/*
 * Checks finding system programs, running a program elevated and telling whether a file is in use.
 * The first two are emulated with plain files under the folder BROSK_ROOT names, so those tests
 * point it at a temporary folder and put small scripts there. The last one looks at real use, by
 * the running test program and by a mapping it makes.
 */
#include "platform/system_programs.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/elevation.hpp"
#include "platform/file_use.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(SystemPrograms, AreFoundOnlyAsExecutablesInTheEmulatedSystemFolder) {
  test::TempDir root;
  test::ScopedEnv env;
  env.set("BROSK_ROOT", std::nullopt);
  EXPECT_EQ(system_program("certutil").error().kind(), IoErrorKind::NotFound) << "no system folder on this system";
  env.set("BROSK_ROOT", root.path().string());
  EXPECT_EQ(system_program("certutil").error().kind(), IoErrorKind::NotFound);
  test::write_file(root / "system" / "certutil", "#!/bin/sh\n");
  EXPECT_EQ(system_program("certutil").error().kind(), IoErrorKind::NotFound) << "not executable";
  std::filesystem::permissions(root / "system" / "certutil", std::filesystem::perms(0755));
  EXPECT_EQ(system_program("certutil"), root / "system" / "certutil");
  // A folder usually carries execute permission too, so a check of the permission bits alone would
  // take it for a program.
  std::filesystem::create_directories(root / "system" / "msiexec");
  EXPECT_EQ(system_program("msiexec").error().kind(), IoErrorKind::NotFound) << "a folder";
}

TEST(Elevation, TheEmulatedPromptCanBeDeclinedAndTheCopyRunsElevated) {
  test::TempDir root;
  test::ScopedEnv env;
  env.set("BROSK_ROOT", root.path().string());
  env.set("BROSK_ELEVATED", std::nullopt);
  // The script leaves its environment and first argument in a file beside itself, so
  // "1|--trust-cert-now" shows that both reached the copy; 4 shows its exit code is passed back.
  test::write_file(root / "copy", "#!/bin/sh\nprintf '%s|%s' \"$BROSK_ELEVATED\" \"$1\" > \"$(dirname \"$0\")/ran\"\nexit 4\n");
  std::filesystem::permissions(root / "copy", std::filesystem::perms(0755));
  EXPECT_EQ(run_elevated_and_wait(root / "copy", {"--trust-cert-now", "/a b/c.cer"}), 4);
  const auto ran = test::read_file(root / "ran");
  EXPECT_EQ(std::string(ran.begin(), ran.end()), "1|--trust-cert-now");

  // The first run's record has to go, or it would look as if the declined copy had run.
  std::filesystem::remove(root / "ran");
  test::write_file(root / "elevation-prompt", "decline\n");
  auto declined = run_elevated_and_wait(root / "copy", {});
  ASSERT_FALSE(declined);
  EXPECT_EQ(declined.error().os_code(), ECANCELED);
  EXPECT_FALSE(std::filesystem::exists(root / "ran"));
}

TEST(FileUse, ARunningProgramAndAMappedFileAreInUse) {
  test::TempDir dir;
  EXPECT_FALSE(file_in_use(dir / "missing"));
  test::write_file(dir / "plain", "not used by anyone");
  EXPECT_FALSE(file_in_use(dir / "plain"));
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_TRUE(file_in_use(self));

  const int fd = ::open((dir / "plain").c_str(), O_RDONLY);
  void* mapped = ::mmap(nullptr, 4, PROT_READ, MAP_PRIVATE, fd, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  // The descriptor and the mapping are both still held here, and both are released before the last
  // check.
  EXPECT_TRUE(file_in_use(dir / "plain"));
  ::munmap(mapped, 4);
  ::close(fd);
  EXPECT_FALSE(file_in_use(dir / "plain"));
}

}  // namespace
}  // namespace brosk
