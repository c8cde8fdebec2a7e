#include <gtest/gtest.h>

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
    const std::string name = "brosk-розпак";  // the 15th byte is inside a two-byte letter
    EXPECT_TRUE(set_current_thread_name(name));
    EXPECT_EQ(kernel_thread_name(), "brosk-розп");
  }).join();
}

TEST(ProcessorCount, OverrideForTests) {
  EXPECT_GE(processor_count(), 1u);
  set_processor_count_override(3);
  EXPECT_EQ(processor_count(), 3u);
  set_processor_count_override(0);
  EXPECT_GE(processor_count(), 1u);
}

}  // namespace
}  // namespace brosk
