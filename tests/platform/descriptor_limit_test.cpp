// Raising the soft descriptor limit, in a child process so that this process keeps its own limits.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/descriptor_limit.hpp"

namespace brosk {
namespace {

TEST(DescriptorLimit, SoftLimitIsRaisedToTheHardOne) {
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  if (old.rlim_max < 512) GTEST_SKIP() << "hard limit too low to lower the soft one under it";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit low{256, 512};
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(10);
    if (raise_open_file_limit() != 512) ::_exit(11);
    rlimit now{};
    if (::getrlimit(RLIMIT_NOFILE, &now) != 0 || now.rlim_cur != 512 || now.rlim_max != 512) ::_exit(12);
    // Already at the hard limit: nothing changes.
    if (raise_open_file_limit() != 512) ::_exit(13);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace brosk
