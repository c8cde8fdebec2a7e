#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "crypto/gf256_mul.hpp"
#include "crypto/kalyna_ctr_gmac.hpp"
#include "kalyna_test_util.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using test::block_from;
using test::from_hex;
using test::to_hex;

class KalynaModes : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto raw = test::random_bytes(32, 99);
    kalyna_expand_key(std::span<const std::uint8_t, 32>(raw.data(), 32), key);
    iv = block_from(test::random_bytes(32, 100));
  }

  // E(key, start with `add` added to word 0).
  KalynaBlock counter_block(const std::uint64_t start[4], std::uint64_t add) {
    std::uint64_t words[4] = {start[0] + add, start[1], start[2], start[3]};
    KalynaBlock block;
    std::memcpy(block.data(), words, 32);
    return kalyna_encrypt_block(key, block);
  }

  KalynaKey key;
  KalynaBlock iv;
};

TEST(KalynaGcmExample, CiphertextAndTag) {
  const auto vectors = test::kalyna_vectors();
  const auto* gcm = [&]() -> const std::map<std::string, std::string>* {
    for (const auto& v : vectors) {
      if (v.contains("iv")) return &v;
    }
    return nullptr;
  }();
  ASSERT_NE(gcm, nullptr);
  KalynaKey key;
  kalyna_expand_key(test::key_from(from_hex(gcm->at("key"))), key);
  const KalynaBlock iv = block_from(from_hex(gcm->at("iv")));
  const auto ad = from_hex(gcm->at("ad"));
  auto data = from_hex(gcm->at("plaintext"));
  kalyna_ctr_xor(key, iv, data);
  EXPECT_EQ(to_hex(data), gcm->at("ciphertext"));
  const KalynaBlock tag = kalyna_gmac(key, ad, data, 8 * ad.size(), 8 * data.size());
  EXPECT_EQ(to_hex(tag), gcm->at("tag"));
  // The same tag on the portable multiplier.
  set_gf256_portable_override(true);
  const KalynaBlock portable_tag = kalyna_gmac(key, ad, data, 8 * ad.size(), 8 * data.size());
  set_gf256_portable_override(false);
  EXPECT_EQ(to_hex(portable_tag), gcm->at("tag"));
  kalyna_ctr_xor(key, iv, data);
  EXPECT_EQ(to_hex(data), gcm->at("plaintext"));
}

TEST_F(KalynaModes, EmptyDataIsUntouchedAndTwiceRestores) {
  std::vector<std::uint8_t> empty;
  kalyna_ctr_xor(key, iv, empty);
  EXPECT_TRUE(empty.empty());

  const auto original = test::random_bytes(1000, 5);
  auto data = original;
  const KalynaBlock iv_before = iv;
  kalyna_ctr_xor(key, iv, data);
  EXPECT_NE(data, original);
  EXPECT_EQ(iv, iv_before);
  kalyna_ctr_xor(key, iv, data);
  EXPECT_EQ(data, original);
}

// The keystream starts at E(K, E(K, IV) + 1) and a partial last block uses the first bytes of the next one.
TEST_F(KalynaModes, KeystreamBlocksAndAPartialTail) {
  std::uint64_t start[4];
  const KalynaBlock encrypted_iv = kalyna_encrypt_block(key, iv);
  std::memcpy(start, encrypted_iv.data(), 32);
  std::vector<std::uint8_t> zeros(33, 0);
  kalyna_ctr_xor(key, iv, zeros);
  const KalynaBlock first = counter_block(start, 1), second = counter_block(start, 2);
  EXPECT_EQ(std::memcmp(zeros.data(), first.data(), 32), 0);
  EXPECT_EQ(zeros[32], second[0]);

  // Every block of a longer stream is E(K, E(K, IV) + n), and every length is a prefix of it.
  std::vector<std::uint8_t> full(200, 0);
  kalyna_ctr_xor(key, iv, full);
  for (std::uint64_t n = 0; n * 32 < full.size(); ++n) {
    const KalynaBlock expected = counter_block(start, n + 1);
    const std::size_t length = std::min<std::size_t>(32, full.size() - 32 * n);
    EXPECT_EQ(std::memcmp(full.data() + 32 * n, expected.data(), length), 0) << "block " << n;
  }
  for (std::size_t length : {1u, 31u, 32u, 33u, 63u, 64u, 65u, 199u}) {
    std::vector<std::uint8_t> part(length, 0);
    kalyna_ctr_xor(key, iv, part);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), full.begin())) << "length " << length;
  }
}

// Only word 0 counts: it wraps from 2^64 - 1 to 0 and words 1..3 stay as E(K, IV) left them, even when a
// carry would run through a word 1 of all ones. The wrap is tried at each of the first five blocks, since
// blocks are made two at a time and then one by one.
TEST_F(KalynaModes, CounterWrapsInWordZeroOnly) {
  for (std::uint64_t before_wrap = 1; before_wrap <= 5; ++before_wrap) {
    const std::uint64_t start[4] = {0 - before_wrap, 0xFFFFFFFFFFFFFFFFu, 0x2222222222222222u, 0x3333333333333333u};
    std::vector<std::uint8_t> data(5 * 32 + 7, 0);
    kalyna_ctr_keystream_xor(key, start, data);
    for (std::uint64_t block = 0; block < 6; ++block) {
      const std::uint64_t word0 = block + 1 - before_wrap;  // modulo 2^64, as the counter counts
      const std::uint64_t words[4] = {word0, start[1], start[2], start[3]};
      KalynaBlock counter;
      std::memcpy(counter.data(), words, 32);
      const KalynaBlock expected = kalyna_encrypt_block(key, counter);
      const std::size_t length = std::min<std::size_t>(32, data.size() - 32 * block);
      EXPECT_EQ(std::memcmp(data.data() + 32 * block, expected.data(), length), 0)
          << "wrap after " << before_wrap << " blocks, block " << block;
    }
  }
}

TEST_F(KalynaModes, PartialBlockIsPaddedWith80ThenZeros) {
  const auto h = block_from(test::random_bytes(32, 8));
  const auto seven = test::random_bytes(7, 9);
  std::array<std::uint8_t, 32> padded{};
  std::memcpy(padded.data(), seven.data(), 7);
  padded[7] = 0x80;

  KalynaBlock from_partial{}, from_padded{};
  gf256_hash_update(from_partial, h, seven);
  gf256_hash_update(from_padded, h, padded);
  EXPECT_EQ(from_partial, from_padded);

  // A whole block gets no extra block; empty data changes nothing.
  KalynaBlock before = block_from(test::random_bytes(32, 10)), after = before;
  gf256_hash_update(after, h, std::span<const std::uint8_t>());
  EXPECT_EQ(after, before);

  // Seven bytes of associated data are completed before the ciphertext begins.
  const auto ct = test::random_bytes(40, 11);
  std::vector<std::uint8_t> ct_padded(ct);
  ct_padded.push_back(0x80);
  ct_padded.resize(64, 0);
  KalynaBlock two_parts{}, one_stream{};
  gf256_hash_update(two_parts, h, seven);
  gf256_hash_update(two_parts, h, ct);
  std::vector<std::uint8_t> joined(padded.begin(), padded.end());
  joined.insert(joined.end(), ct_padded.begin(), ct_padded.end());
  gf256_hash_update(one_stream, h, joined);
  EXPECT_EQ(two_parts, one_stream);
}

TEST_F(KalynaModes, TagDependsOnWhereTheBytesLie) {
  const auto a = test::random_bytes(64, 12);
  const auto c = test::random_bytes(64, 13);
  std::vector<std::uint8_t> joined(a);
  joined.insert(joined.end(), c.begin(), c.end());
  const std::span<const std::uint8_t> none;
  const KalynaBlock split = kalyna_gmac(key, a, c, 8 * a.size(), 8 * c.size());
  const KalynaBlock all_ad = kalyna_gmac(key, joined, none, 8 * joined.size(), 0);
  EXPECT_NE(split, all_ad);
  // Associated data alone still gives a tag, and it changes with every byte.
  auto altered = a;
  altered[63] ^= 1;
  EXPECT_NE(kalyna_gmac(key, a, none, 512, 0), kalyna_gmac(key, altered, none, 512, 0));
  auto ct_altered = c;
  ct_altered[0] ^= 0x80;
  EXPECT_NE(split, kalyna_gmac(key, a, ct_altered, 8 * a.size(), 8 * c.size()));
}

TEST_F(KalynaModes, PortableAndClmulTagsAgreeOnAFrame) {
  const auto ad = test::random_bytes(64, 14);
  const auto frame = test::random_bytes(1 << 20, 15);
  const auto odd = test::random_bytes(1000, 16);
  for (const auto* ct : {&frame, &odd}) {
    const KalynaBlock chosen = kalyna_gmac(key, ad, *ct, 8 * ad.size(), 8 * ct->size());
    set_gf256_portable_override(true);
    const KalynaBlock portable = kalyna_gmac(key, ad, *ct, 8 * ad.size(), 8 * ct->size());
    set_gf256_portable_override(false);
    EXPECT_EQ(chosen, portable);
  }
}

}  // namespace
}  // namespace brosk
