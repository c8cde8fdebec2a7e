// Our Argon2id against libargon2 on the same inputs.
#include <argon2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "argon2id/argon2_block.hpp"
#include "argon2id/argon2id.hpp"
#include "platform/system_info.hpp"
#include "test_util.hpp"

namespace brosk {
namespace {

using test::to_hex;

// Uses the context call because it accepts a secret and associated data. The context's pointers
// are not const, hence the casts; ctx{} leaves the flags zero, so libargon2 is not asked to clear
// the password or secret through them.
std::array<std::uint8_t, 32> reference(const Argon2idParams& p, const std::vector<std::uint8_t>& password,
                                       const std::array<std::uint8_t, 16>& salt, const std::vector<std::uint8_t>& secret = {},
                                       const std::vector<std::uint8_t>& ad = {}) {
  std::array<std::uint8_t, 32> out{};
  argon2_context ctx{};
  ctx.out = out.data();
  ctx.outlen = out.size();
  ctx.pwd = const_cast<std::uint8_t*>(password.data());
  ctx.pwdlen = static_cast<std::uint32_t>(password.size());
  ctx.salt = const_cast<std::uint8_t*>(salt.data());
  ctx.saltlen = static_cast<std::uint32_t>(salt.size());
  // An empty secret goes in as null with length zero, which libargon2 takes as no secret; the
  // associated data below is handled alike.
  ctx.secret = secret.empty() ? nullptr : const_cast<std::uint8_t*>(secret.data());
  ctx.secretlen = static_cast<std::uint32_t>(secret.size());
  ctx.ad = ad.empty() ? nullptr : const_cast<std::uint8_t*>(ad.data());
  ctx.adlen = static_cast<std::uint32_t>(ad.size());
  ctx.t_cost = p.passes;
  ctx.m_cost = p.memory_kib;
  ctx.lanes = p.lanes;
  ctx.threads = p.lanes;
  ctx.version = ARGON2_VERSION_13;
  // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure the
  // caller still gets the array and goes on to compare it.
  EXPECT_EQ(argon2_ctx(&ctx, Argon2_id), ARGON2_OK);
  return out;
}

// A refusal is recorded as a test failure here, and the caller's comparison then runs on whatever
// the array holds.
std::array<std::uint8_t, 32> ours(const Argon2idParams& p, const std::vector<std::uint8_t>& password,
                                  const std::array<std::uint8_t, 16>& salt) {
  std::array<std::uint8_t, 32> out{};
  EXPECT_TRUE(argon2id_derive(p, password, salt, out));
  return out;
}

struct Case {
  Argon2idParams params;
  std::vector<std::uint8_t> password;
  std::array<std::uint8_t, 16> salt;
};

// Random small costs (some with segments longer than one address block of 128), binary passwords
// from empty up, binary salts.
std::vector<Case> random_cases(int count, std::uint64_t seed) {
  // The standard fixes the output of mt19937_64, so a seed gives the same cases on every run and a
  // reported failure can be repeated.
  std::mt19937_64 rng(seed);
  std::vector<Case> cases;
  for (int i = 0; i < count; ++i) {
    Case c;
    c.params.lanes = 1 + rng() % 6;
    c.params.passes = 1 + rng() % 4;
    // A segment is a quarter of a lane. With one lane the wide spread reaches 3007 KiB, or 751
    // blocks a segment, while the narrow one stops at 107 KiB, or 26 blocks. So only every fourth
    // case can need more than one address block.
    const std::uint32_t spread = (i % 4 == 0) ? 3000 : 100;
    // Starting from 8 KiB a lane keeps each case at or above the smallest memory allowed. The sum
    // is often no multiple of 4 * lanes, so rounding down is exercised too.
    c.params.memory_kib = 8 * c.params.lanes + static_cast<std::uint32_t>(rng() % spread);
    // Every fifth password is empty for certain; the others have 0 to 79 bytes.
    c.password.resize(i % 5 == 0 ? 0 : rng() % 80);
    for (auto& b : c.password) b = static_cast<std::uint8_t>(rng());
    for (auto& b : c.salt) b = static_cast<std::uint8_t>(rng());
    cases.push_back(std::move(c));
  }
  return cases;
}

TEST(Argon2idDifferential, RandomSmallCostsMatchLibargon2) {
  for (const Case& c : random_cases(40, 7)) {
    std::array<std::uint8_t, 32> want{};
    ASSERT_EQ(argon2id_hash_raw(c.params.passes, c.params.memory_kib, c.params.lanes,
                                c.password.empty() ? nullptr : c.password.data(), c.password.size(), c.salt.data(),
                                c.salt.size(), want.data(), want.size()),
              ARGON2_OK);
    EXPECT_EQ(to_hex(ours(c.params, c.password, c.salt)), to_hex(want))
        << "t=" << c.params.passes << " m=" << c.params.memory_kib << " p=" << c.params.lanes
        << " password bytes " << c.password.size();
  }
}

TEST(Argon2idDifferential, EmptyPasswordAndZeroAndHighSalts) {
  const std::array<std::uint8_t, 16> salts[] = {std::array<std::uint8_t, 16>{},
                                                 [] {
                                                   std::array<std::uint8_t, 16> s;
                                                   s.fill(0xFF);
                                                   return s;
                                                 }()};
  for (const auto& salt : salts) {
    for (std::uint32_t lanes : {1u, 3u}) {
      // With three lanes the 64 KiB round down to 60 blocks, the nearest multiple of 4 * 3; with
      // one lane all 64 are used.
      const Argon2idParams p{64, 2, lanes};
      EXPECT_EQ(to_hex(ours(p, {}, salt)), to_hex(reference(p, {}, salt))) << "lanes " << lanes;
    }
  }
}

// The lanes give the same result whether they share one thread or each has its own.
TEST(Argon2idDifferential, ThreadCountDoesNotChangeTheResult) {
  const Argon2idParams p{1024, 2, 8};
  const std::vector<std::uint8_t> password = {'k', 'e', 'y'};
  std::array<std::uint8_t, 16> salt{};
  salt[3] = 9;
  const auto want = to_hex(reference(p, password, salt));
  // Eight lanes over three threads cannot be shared out evenly; one and eight threads are the two
  // extremes.
  for (unsigned threads : {1u, 3u, 8u}) {
    set_processor_count_override(threads);
    EXPECT_EQ(to_hex(ours(p, password, salt)), want) << threads << " threads";
  }
  // The override outlives the loop and would reach later tests. The loop uses EXPECT, so a
  // mismatch does not skip this line.
  set_processor_count_override(0);
}

TEST(Argon2idDifferential, SecretAndAssociatedDataMatchLibargon2) {
  std::mt19937_64 rng(11);
  for (int i = 0; i < 6; ++i) {
    // Memory starts at 16 KiB, the least that two lanes accept, so no drawn cost falls below the
    // minimum.
    const Argon2idParams p{static_cast<std::uint32_t>(16 + rng() % 200), static_cast<std::uint32_t>(1 + rng() % 3),
                           static_cast<std::uint32_t>(1 + rng() % 2)};
    // The secret has 1 to 32 bytes and is never empty; the password and the associated data may
    // be.
    std::vector<std::uint8_t> password(rng() % 40), secret(1 + rng() % 32), ad(rng() % 50);
    std::array<std::uint8_t, 16> salt;
    for (auto* bytes : {&password, &secret, &ad})
      for (auto& b : *bytes) b = static_cast<std::uint8_t>(rng());
    for (auto& b : salt) b = static_cast<std::uint8_t>(rng());
    std::array<std::uint8_t, 32> out{};
    ASSERT_TRUE(argon2id_derive_core(p, password, salt, secret, ad, out));
    EXPECT_EQ(to_hex(out), to_hex(reference(p, password, salt, secret, ad))) << i;
  }
}

// The implementations of G this processor runs, the portable one first.
std::vector<Argon2CompressFn> compress_impls() {
  // The portable function must stay at index 0: the comparison below takes it as the reference and
  // starts at index 1. A null from either query means this processor lacks that version, so it is
  // left out.
  std::vector<Argon2CompressFn> impls = {argon2_compress_portable};
  for (Argon2CompressFn fast : {argon2_compress_avx2_if_supported(), argon2_compress_avx512_if_supported()})
    if (fast != nullptr) impls.push_back(fast);
  return impls;
}

// The G in use is chosen at run time; every vector one must agree with the portable one.
TEST(Argon2Compress, VectorAndPortableAgree) {
  const auto impls = compress_impls();
  if (impls.size() == 1) GTEST_SKIP() << "no vector G on this processor";
  std::mt19937_64 rng(5);
  for (int round = 0; round < 50; ++round) {
    Argon2Block x, y, old;
    for (int k = 0; k < 128; ++k) {
      x.v[k] = rng();
      // Round 0 pairs a random x with an all-zero y; the later rounds use two random blocks.
      y.v[k] = round == 0 ? 0 : rng();
      old.v[k] = rng();
    }
    for (bool xor_old : {false, true}) {
      Argon2Block scratch[2];
      Argon2Block want = old;
      argon2_compress_portable(x, y, want, xor_old, scratch);
      for (std::size_t i = 1; i < impls.size(); ++i) {
        // Both results start from the same old contents. When xor_old is true these enter the
        // result; when it is false they must be overwritten, and a version that mixed them in
        // would differ from the reference.
        Argon2Block got = old;
        impls[i](x, y, got, xor_old, scratch);
        EXPECT_EQ(0, std::memcmp(want.v, got.v, sizeof want.v)) << "impl " << i << " round " << round << " xor " << xor_old;
      }
    }
  }
}

// The address blocks are made as G(0, block) written over that block: an output that aliases an input.
TEST(Argon2Compress, OutputMayAliasAnInput) {
  const auto impls = compress_impls();
  std::mt19937_64 rng(3);
  Argon2Block x, y;
  for (int k = 0; k < 128; ++k) {
    x.v[k] = rng();
    y.v[k] = rng();
  }
  for (Argon2CompressFn g : impls) {
    Argon2Block scratch[2];
    // The aliased copies are made anew for each implementation because the calls overwrite them. x
    // and y stay intact, so all three calls compute G of the same pair and must give the same
    // block.
    Argon2Block separate{}, aliased_y = y, aliased_x = x;
    g(x, y, separate, false, scratch);
    g(x, aliased_y, aliased_y, false, scratch);
    g(aliased_x, y, aliased_x, false, scratch);
    EXPECT_EQ(0, std::memcmp(separate.v, aliased_y.v, sizeof separate.v));
    EXPECT_EQ(0, std::memcmp(separate.v, aliased_x.v, sizeof separate.v));
  }
}

}  // namespace
}  // namespace brosk
