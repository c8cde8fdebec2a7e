/*
 * Checks thread names, thread priority and the processor count against what the kernel itself
 * reports. Names, nice values and affinity belong to a single thread on Linux, so the tests that
 * change them do it in a short-lived thread and leave the test runner's own thread as it was.
 */
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "platform/system_info.hpp"
#include "platform/threads.hpp"

namespace brosk {
namespace {

TEST(ThreadNames, LongNameIsCutForTheKernelAndKeptWhole) {
  std::thread([] {
    const std::string name = "brosk-unzip-1234";  // 16 bytes
    EXPECT_TRUE(set_current_thread_name(name));
    EXPECT_EQ(kernel_thread_name(), "brosk-unzip-123");
    EXPECT_EQ(current_thread_name(), name);
  }).join();
}

TEST(ThreadNames, CutNeverSplitsACharacter) {
  std::thread([] {
    // Six bytes for "brosk-" and two for each letter: four letters end at byte 14, and a fifth
    // would need bytes 15 and 16, so the kernel's name stops after four.
    const std::string name = "brosk-розпак";  // the 15th byte is inside a two-byte letter
    EXPECT_TRUE(set_current_thread_name(name));
    EXPECT_EQ(kernel_thread_name(), "brosk-розп");
  }).join();
}

int own_nice() {
  // -1 is a valid nice value as well as the error result, so errno, cleared first, tells them
  // apart.
  errno = 0;
  const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  EXPECT_EQ(errno, 0);
  return value;
}

TEST(ThreadPriority, LowersBelowTheProcessAndNeverRaises) {
  const int process_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  std::thread([&] {
    const int before = own_nice();
    lower_current_thread_priority();
    const int after = own_nice();
    EXPECT_GE(after, before);
    // A higher nice value means a lower priority, and 19 is the highest there is; a process
    // already at 19 can't go lower.
    EXPECT_GE(after, std::min(process_nice + 1, 19));
  }).join();
  // A thread that its code already put lower than the lowering would is not lifted back up.
  std::thread([&] {
    const int low = std::min(process_nice + 10, 19);
    ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), low), 0);
    lower_current_thread_priority();
    EXPECT_EQ(own_nice(), low);
  }).join();
}

TEST(ProcessorCount, OverrideForTests) {
  EXPECT_GE(processor_count(), 1u);
  set_processor_count_override(3);
  EXPECT_EQ(processor_count(), 3u);
  // Zero removes the override, and the real count is back.
  set_processor_count_override(0);
  EXPECT_GE(processor_count(), 1u);
}

TEST(ProcessorCount, CountsOnlyTheProcessorsThisThreadMayRunOn) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(::sched_getaffinity(0, sizeof mine, &mine), 0);
  EXPECT_EQ(processor_count(), static_cast<unsigned>(CPU_COUNT(&mine)));
  // Pinned to one processor, a thread counts one, however many the machine has.
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor this thread may already use; processor 0 may be outside its
    // allowed set.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &mine)) {
        CPU_SET(cpu, &one);
        break;
      }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(processor_count(), 1u);
  }).join();
}

}  // namespace
}  // namespace brosk
