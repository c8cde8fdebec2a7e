/*
 * Checks the Kalyna tables, block encryption, key schedule and key wiping. The S-boxes are tested
 * first and then serve to recompute the round tables, while encryption is held to the answers read
 * by kalyna_vectors. The wiping tests read raw key memory, once after an explicit drop and once
 * through an allocator that inspects a shared key's storage as it is released. The last test
 * encrypts with one expanded key from eight threads and compares with results computed beforehand
 * on one thread.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "crypto/kalyna.hpp"
#include "crypto/kalyna_tables.hpp"
#include "kalyna_test_util.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using test::block_from;
using test::from_hex;
using test::key_from;
using test::to_hex;

// Shift-and-add multiplication of bytes modulo 0x11D. When the shift pushes out bit 8, the cast
// drops it and XOR with 0x1D supplies the rest of the modulus: doubling 0x80 gives 0x1D.
std::uint8_t gf_mul_11d(std::uint8_t a, std::uint8_t b) {
  std::uint8_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (1 << i)) r ^= a;
    a = static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
  }
  return r;
}

TEST(KalynaTables, EverySboxIsAPermutation) {
  for (int s = 0; s < 4; ++s) {
    std::bitset<256> seen;
    // 256 inputs can set all 256 bits only if no output repeats, so a duplicate shows up as a
    // missing value.
    for (int x = 0; x < 256; ++x) seen.set(kalyna_sboxes[s][x]);
    EXPECT_TRUE(seen.all()) << "pi" << s << " misses " << 256 - seen.count() << " values";
  }
}

TEST(KalynaTables, CheckValues) {
  EXPECT_EQ(kalyna_sboxes[0][0], 0xA8);
  EXPECT_EQ(kalyna_sboxes[1][0], 0xCE);
  EXPECT_EQ(kalyna_sboxes[2][0], 0x93);
  EXPECT_EQ(kalyna_sboxes[3][0], 0x68);
  // Read from the low byte up this is A8, 9A, 7F, D7, 29, A8, 32, A8. Byte 1 is A8 times 04:
  // doubling A8 gives 4D, and doubling that gives 9A.
  EXPECT_EQ(kalyna_t_tables[0][0], 0xA832A829D77F9AA8u);
}

// Bytes 0..7 of T0[x] are pi0(x) times 01, 04, 07, 06, 08, 01, 05, 01; each next table takes the next
// S-box and moves the coefficients round by one row, so T4 uses pi0 again with them moved by four.
TEST(KalynaTables, RoundTablesAreSboxTimesMatrixColumn) {
  const std::uint8_t column0[8] = {0x01, 0x04, 0x07, 0x06, 0x08, 0x01, 0x05, 0x01};
  for (int k = 0; k < 8; ++k) {
    for (int x = 0; x < 256; ++x) {
      std::uint64_t expected = 0;
      for (int r = 0; r < 8; ++r) {
        // The added 8 keeps the index from going negative when k exceeds r. For T1, row 0 takes
        // column0[7] and row 1 takes column0[0].
        expected |= std::uint64_t{gf_mul_11d(kalyna_sboxes[k % 4][x], column0[(r + 8 - k) % 8])} << (8 * r);
      }
      ASSERT_EQ(kalyna_t_tables[k][x], expected) << "T" << k << "[" << x << "]";
    }
  }
}

TEST(Kalyna, KnownAnswers) {
  const auto vectors = test::kalyna_vectors();
  ASSERT_GE(vectors.size(), 3u);
  int checked = 0;
  for (const auto& v : vectors) {
    // Sections with an IV belong to the mode tests, and a section without a key has nothing to
    // encrypt.
    if (!v.contains("key") || v.contains("iv")) continue;
    KalynaKey key;
    kalyna_expand_key(key_from(from_hex(v.at("key"))), key);
    if (v.contains("twice")) {
      const KalynaBlock once = kalyna_encrypt_block(key, block_from(from_hex(v.at("input"))));
      EXPECT_EQ(to_hex(kalyna_encrypt_block(key, once)), v.at("twice"));
    } else {
      // The decryption example is checked forwards: its plaintext encrypts to its ciphertext.
      EXPECT_EQ(to_hex(kalyna_encrypt_block(key, block_from(from_hex(v.at("plaintext"))))), v.at("ciphertext"));
    }
    ++checked;
  }
  // An exact count makes the test fail if the file is misread or sections are skipped, instead of
  // passing with little checked.
  EXPECT_EQ(checked, 3);
}

TEST(Kalyna, WordsAndBytesAgree) {
  KalynaKey key;
  const auto raw = test::random_bytes(64, 7);
  kalyna_expand_key(std::span<const std::uint8_t, 32>(raw.data(), 32), key);
  const KalynaBlock input = block_from(std::vector<std::uint8_t>(raw.begin() + 32, raw.end()));
  std::uint64_t words[4];
  std::memcpy(words, input.data(), 32);
  // Input and output are the same array, so this also requires that encrypting in place works.
  kalyna_encrypt_words(key, words, words);
  const KalynaBlock bytes = kalyna_encrypt_block(key, input);
  EXPECT_EQ(std::memcmp(words, bytes.data(), 32), 0);
}

// Copies a round key out as bytes in memory order, because the rotation by eleven bytes crosses
// the borders of its 64-bit words.
std::array<std::uint8_t, 32> slot_bytes(const KalynaKey& key, int slot) {
  std::array<std::uint8_t, 32> out;
  std::memcpy(out.data(), key.round_keys[slot], 32);
  return out;
}

TEST(KalynaKeySchedule, OddRoundKeysAreEvenOnesRotatedElevenBytesAndSpareSlotsZero) {
  std::mt19937_64 rng(11);
  for (int n = 0; n < 50; ++n) {
    std::array<std::uint8_t, 32> raw;
    for (auto& b : raw) b = static_cast<std::uint8_t>(rng());
    KalynaKey key;
    std::memset(key.round_keys, 0xEE, sizeof key.round_keys);  // the schedule must clear the spare slots itself
    kalyna_expand_key(raw, key);
    // Seven pairs cover slots 0 to 13, and slot 14 has no odd partner. Within a pair, byte 0 of
    // the odd key is byte 11 of the even one, and byte 21 wraps round to byte 0.
    for (int j = 0; j < 7; ++j) {
      const auto even = slot_bytes(key, 2 * j);
      const auto odd = slot_bytes(key, 2 * j + 1);
      for (int b = 0; b < 32; ++b) ASSERT_EQ(odd[b], even[(b + 11) % 32]) << "rk" << 2 * j + 1;
    }
    for (int slot = 15; slot < 19; ++slot) {
      for (int w = 0; w < 4; ++w) ASSERT_EQ(key.round_keys[slot][w], 0u) << "slot " << slot;
    }
  }
}

TEST(KalynaKeySchedule, AllZeroAndAllOnesKeysDiffer) {
  std::array<std::uint8_t, 32> zeros{}, ones;
  ones.fill(0xFF);
  KalynaKey a, b;
  kalyna_expand_key(zeros, a);
  kalyna_expand_key(ones, b);
  for (int slot = 0; slot < 15; ++slot) EXPECT_NE(slot_bytes(a, slot), slot_bytes(b, slot)) << "rk" << slot;
}

TEST(KalynaKey, DropWipesTheWholeRecord) {
  KalynaKey key;
  std::array<std::uint8_t, 32> raw;
  raw.fill(0x5A);
  kalyna_expand_key(raw, key);
  std::memset(key.round_keys[17], 0x77, 32);  // even a spare slot that someone wrote
  drop_kalyna_key(key);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.round_keys);
  for (std::size_t i = 0; i < sizeof key.round_keys; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

// An allocator that looks at the memory of the shared key just before it is freed.
struct WipeCheck {
  bool freed = false;
  bool all_zero = false;
};

template <class T>
struct CheckingAllocator {
  using value_type = T;
  // Not owned: the record must outlive the allocator and its copies. The converting constructor
  // passes the pointer on, so the allocator that allocate_shared rebinds to its own block type
  // reports to the same record.
  WipeCheck* check;
  explicit CheckingAllocator(WipeCheck* c) : check(c) {}
  template <class U>
  CheckingAllocator(const CheckingAllocator<U>& other) : check(other.check) {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) {
    // The control block and the key share this allocation; find the key's bytes inside it.
    const auto* begin = reinterpret_cast<const std::uint8_t*>(p);
    const std::size_t size = n * sizeof(T);
    std::size_t zero_run = 0, longest = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Any non-zero byte restarts the count, so zeros scattered through a key do not add up. Only
      // an unbroken run as long as the round keys counts as wiped, wherever the key lies in the
      // allocation.
      zero_run = begin[i] == 0 ? zero_run + 1 : 0;
      longest = std::max(longest, zero_run);
    }
    check->freed = true;
    check->all_zero = longest >= sizeof(KalynaKey::round_keys);
    std::allocator<T>().deallocate(p, n);
  }
  // Allocators must be comparable across rebound types; two are equal when they report to the same
  // record.
  template <class U>
  bool operator==(const CheckingAllocator<U>& other) const {
    return check == other.check;
  }
};

TEST(KalynaKey, SharedKeyReadsAsZeroWhenTheLastReferenceGoes) {
  WipeCheck check;
  {
    auto key = std::allocate_shared<KalynaKey>(CheckingAllocator<KalynaKey>(&check));
    std::array<std::uint8_t, 32> raw;
    raw.fill(0xFF);  // every round key of this key has non-zero bytes spread through it
    kalyna_expand_key(raw, *key);
    std::shared_ptr<const KalynaKey> reader = key;
    // The reader still holds a reference, so nothing may be freed yet. Closing the scope drops it
    // and runs deallocate, while check lives on outside to be read.
    key.reset();
    EXPECT_FALSE(check.freed);
  }
  EXPECT_TRUE(check.freed);
  EXPECT_TRUE(check.all_zero);
}

TEST(Kalyna, OneKeySharedByManyThreads) {
  auto key = std::make_shared<KalynaKey>();
  const auto raw = test::random_bytes(32, 3);
  kalyna_expand_key(std::span<const std::uint8_t, 32>(raw.data(), 32), *key);
  std::vector<KalynaBlock> inputs(256), expected(256);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].fill(static_cast<std::uint8_t>(i));
    expected[i] = kalyna_encrypt_block(*key, inputs[i]);
  }
  std::vector<int> mismatches(8, 0);
  {
    // The threads are joined when this scope closes, so the mismatch counts are final before they
    // are read below.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t) {
      // Each thread owns a reference to the key and writes only its own element of mismatches, so
      // the counters need no lock.
      threads.emplace_back([&, t, shared = std::shared_ptr<const KalynaKey>(key)] {
        for (int round = 0; round < 20; ++round) {
          for (std::size_t i = 0; i < inputs.size(); ++i) {
            if (kalyna_encrypt_block(*shared, inputs[i]) != expected[i]) ++mismatches[t];
          }
        }
      });
    }
  }
  for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace brosk
