/*
 * Checks which costs the derivation accepts, which error each refused cost gets, and how the block
 * memory is treated. The fixture fills the output with a marker before each call and resets the
 * allocation log before each test, so a refusal can be shown to have written nothing and taken no
 * large block. Overriding the physical memory size makes the machine-dependent limit testable on
 * any machine.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "allocation_hook.hpp"
#include "argon2id/argon2id.hpp"
#include "klna/klna_format.hpp"
#include "platform/memory_info.hpp"
#include "test_util.hpp"

namespace brosk {
namespace {

constexpr std::uint32_t max32 = 0xFFFFFFFF;

class Argon2idParamsTest : public ::testing::Test {
 protected:
  // The reset also disarms a failure that an earlier test requested but did not use up.
  void SetUp() override { test::reset_large_allocations(); }
  // The override is shared by the whole process, so it is removed even when a test stops at a
  // failed ASSERT.
  void TearDown() override { set_physical_memory_override(0); }

  Argon2idResult derive(const Argon2idParams& p) {
    // The marker shows whether a failed call touched the output.
    out.fill(0xAA);
    return argon2id_derive(p, password, salt, out);
  }

  std::array<std::uint8_t, 3> password = {'p', 'w', '!'};
  std::array<std::uint8_t, 16> salt{};
  std::array<std::uint8_t, 32> out{};
};

struct Refusal {
  Argon2idParams params;  // memory KiB, passes, lanes
  Argon2idError error;
};

// The checks run in a fixed order, so each row also shows which check wins over the later ones.
const Refusal refusals[] = {
    {{max32, 0, 0}, Argon2idError::InvalidLanes},
    {{64, 1, 0x1000000}, Argon2idError::InvalidLanes},
    {{0, 0, 1}, Argon2idError::NoPasses},
    {{max32, 0, 1}, Argon2idError::NoPasses},
    {{8, 1, 2}, Argon2idError::TooLittleMemory},
    {{7, max32, 1}, Argon2idError::TooLittleMemory},
    {{8 * 0xFFFFFF - 1, 1, 0xFFFFFF}, Argon2idError::TooLittleMemory},
    {{max32, 65, 1}, Argon2idError::TooManyPasses},
    {{8, max32, 1}, Argon2idError::TooManyPasses},
    {{max32, 3, 1}, Argon2idError::TooMuchMemory},
    {{argon2id_max_memory_kib + 1, 1, 1}, Argon2idError::TooMuchMemory},
    {{8 * 0xFFFFFF, 1, 0xFFFFFF}, Argon2idError::TooMuchMemory},
};

TEST_F(Argon2idParamsTest, RefusedBeforeAnyAllocation) {
  // Plenty of physical memory, so that only the fixed bounds can refuse.
  set_physical_memory_override(std::uint64_t{1} << 50);
  // The row {7, max32, 1} breaks both the memory minimum and the pass limit and must report the
  // memory. {max32, 65, 1} breaks the pass limit and the memory maximum and must report the
  // passes. 8 * 0xFFFFFF KiB is exactly enough for its lanes, so only the maximum refuses it.
  for (const Refusal& r : refusals) {
    const auto result = derive(r.params);
    ASSERT_FALSE(result) << r.params.memory_kib << "/" << r.params.passes << "/" << r.params.lanes;
    EXPECT_EQ(result.error(), r.error) << r.params.memory_kib << "/" << r.params.passes << "/" << r.params.lanes;
    EXPECT_EQ(out[0], 0xAA) << "output written on failure";
  }
  EXPECT_EQ(test::large_allocations().allocations, 0);
}

TEST_F(Argon2idParamsTest, HeaderAskingForFourTebibytesIsRefusedOnThisMachine) {
  // max32 KiB is 4 TiB less 1 KiB. Passes and lanes are valid, so memory is the only ground for
  // refusal, here without an override.
  const auto result = derive({max32, 3, 1});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Argon2idError::TooMuchMemory);
  EXPECT_EQ(test::large_allocations().allocations, 0);
}

TEST_F(Argon2idParamsTest, MemoryIsBoundedByHalfThePhysicalMemory) {
  // Half of 1 GiB is 524288 KiB: one KiB more is refused and exactly that much is accepted. The
  // accepted call really takes 512 MiB, hence the single allocation counted at the end.
  set_physical_memory_override(1ull << 30);
  const auto over = derive({512 * 1024 + 1, 1, 1});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), Argon2idError::TooMuchMemory);
  EXPECT_EQ(test::large_allocations().allocations, 0);
  EXPECT_TRUE(derive({512 * 1024, 1, 1}));
  EXPECT_EQ(test::large_allocations().allocations, 1);
}

TEST_F(Argon2idParamsTest, TheWritersCostIsNeverRefusedOnASmallMachine) {
  static_assert(klna_writer_kdf.memory_kib <= argon2id_always_allowed_memory_kib);
  // 511 MiB: the writer's 256 MiB is more than half of it.
  set_physical_memory_override(511ull << 20);
  EXPECT_TRUE(derive({klna_writer_kdf.memory_kib, klna_writer_kdf.passes, klna_writer_kdf.lanes}));
  // One KiB above the allowance the half-of-memory rule applies again. The final count of one
  // belongs to the accepted call above.
  const auto over = derive({argon2id_always_allowed_memory_kib + 1, 1, 1});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), Argon2idError::TooMuchMemory);
  EXPECT_EQ(test::large_allocations().allocations, 1);
}

// 64 is the highest pass count accepted; the table above has 65 refused.
TEST_F(Argon2idParamsTest, SixtyFourPassesAreAccepted) { EXPECT_TRUE(derive({8, 64, 1})); }

TEST_F(Argon2idParamsTest, WriterDefaultsAreAccepted) {
  ASSERT_TRUE(derive({262144, 3, 1}));
  // The AND of three untouched marker bytes is 0xAA, so another value shows that the output was
  // written.
  EXPECT_NE(out[0] & out[1] & out[2], 0xAA);
  const auto log = test::large_allocations();
  EXPECT_EQ(log.allocations, 1);
  EXPECT_EQ(log.wiped_releases, 1);
}

TEST_F(Argon2idParamsTest, BlockArrayIsWipedBeforeRelease) {
  // 256 KiB is above the hook's 64 KiB threshold, so both block arrays are tracked.
  for (std::uint32_t lanes : {1u, 4u}) ASSERT_TRUE(derive({256, 2, lanes}));
  const auto log = test::large_allocations();
  EXPECT_EQ(log.allocations, 2);
  EXPECT_EQ(log.wiped_releases, 2);
  EXPECT_EQ(log.unwiped_releases, 0);
}

TEST_F(Argon2idParamsTest, MemoryThatCannotBeObtainedIsAnError) {
  test::fail_next_large_allocation();
  const auto result = derive({1024, 1, 1});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), Argon2idError::OutOfMemory);
  EXPECT_EQ(out[0], 0xAA);
  // The hook refuses one request only, so the same cost now succeeds, which shows that the failure
  // left nothing behind to block a retry.
  EXPECT_TRUE(derive({1024, 1, 1}));
}

TEST_F(Argon2idParamsTest, MemoryValueEntersTheHashUnrounded) {
  // 8 to 11 KiB all use eight blocks, but give different keys.
  std::set<std::string> keys;
  for (std::uint32_t m : {8u, 9u, 10u, 11u}) {
    ASSERT_TRUE(derive({m, 1, 1}));
    keys.insert(test::to_hex(out));
  }
  // A set drops duplicates, so four entries mean four different keys.
  EXPECT_EQ(keys.size(), 4u);
}

TEST(Argon2idErrors, FixedTexts) {
  const std::pair<Argon2idError, std::string> texts[] = {
      {Argon2idError::InvalidLanes, "некоректна кількість доріжок"},
      {Argon2idError::NoPasses, "кількість проходів має бути ≥ 1"},
      {Argon2idError::TooLittleMemory, "замало пам'яті: потрібно ≥ 8 KiB на доріжку"},
      {Argon2idError::TooManyPasses, "забагато проходів: допускається не більше 64"},
      {Argon2idError::TooMuchMemory,
       "забагато пам'яті: допускається не більше 4 GiB і не більше половини фізичної пам'яті"},
      {Argon2idError::OutOfMemory, "не вдалося виділити пам'ять для Argon2id"},
  };
  for (const auto& [error, text] : texts) EXPECT_EQ(argon2id_error_text(error), text);
}

}  // namespace
}  // namespace brosk
