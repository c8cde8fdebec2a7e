#include "crypto/kalyna_ctr_gmac.hpp"

#include <algorithm>
#include <cstring>

#include "core/wipe.hpp"
#include "crypto/gf256_mul.hpp"
#include "crypto/kalyna_round.hpp"
#include "locales/localized.hpp"

namespace brosk {

using kalyna_detail::load_le64;
using kalyna_detail::store_le64;

namespace {

using kalyna_detail::round;
using kalyna_detail::round_xor;
using kalyna_detail::spread_column;

// Counter blocks differ in word 0 alone, so in the first round the share of words 1..3 (and rk1) is the
// same for every block: `first_round` holds it, and each block adds the lookups of its own word 0.
struct CounterCipher {
  const KalynaKey& key;
  std::uint64_t first_round[4];

  CounterCipher(const KalynaKey& k, const std::uint64_t counter[4]) : key(k) {
    const auto& rk = key.round_keys;
    for (int i = 0; i < 4; ++i) first_round[i] = rk[1][i];
    spread_column(counter[1] + rk[0][1], first_round[1], first_round[2], first_round[3], first_round[0]);
    spread_column(counter[2] + rk[0][2], first_round[2], first_round[3], first_round[0], first_round[1]);
    spread_column(counter[3] + rk[0][3], first_round[3], first_round[0], first_round[1], first_round[2]);
  }
  ~CounterCipher() { secure_wipe(first_round, sizeof first_round); }
  CounterCipher(const CounterCipher&) = delete;
  CounterCipher& operator=(const CounterCipher&) = delete;

  // Encrypts Lanes counter blocks at once (their rounds interleave, hiding the lookups' latency).
  template <int Lanes>
  [[gnu::always_inline]] void encrypt(const std::uint64_t word0[Lanes], std::uint64_t out[Lanes][4]) const {
    const auto& rk = key.round_keys;
    std::uint64_t s[Lanes][4], r[Lanes][4];
    for (int l = 0; l < Lanes; ++l) {
      for (int i = 0; i < 4; ++i) s[l][i] = first_round[i];
      spread_column(word0[l] + rk[0][0], s[l][0], s[l][1], s[l][2], s[l][3]);
    }
    for (int n = 2; n < 14; ++n) {
      for (int l = 0; l < Lanes; ++l) round_xor(s[l], rk[n], r[l]);
      for (int l = 0; l < Lanes; ++l) {
        for (int i = 0; i < 4; ++i) s[l][i] = r[l][i];
      }
    }
    for (int l = 0; l < Lanes; ++l) {
      round(s[l], r[l]);
      for (int i = 0; i < 4; ++i) out[l][i] = r[l][i] + rk[14][i];
    }
  }
};

void xor_block(std::uint8_t* p, const std::uint64_t keystream[4]) {
  for (int i = 0; i < 4; ++i) store_le64(p + 8 * i, load_le64(p + 8 * i) ^ keystream[i]);
}

}  // namespace

void kalyna_ctr_keystream_xor(const KalynaKey& key, const std::uint64_t start[4], std::span<std::uint8_t> data) {
  const CounterCipher cipher(key, start);
  std::uint64_t word0[2] = {start[0], 0};  // only word 0 of the counter moves, modulo 2^64
  std::uint64_t keystream[2][4];
  std::uint8_t* p = data.data();
  std::size_t remaining = data.size();
  for (; remaining >= 2 * kKalynaBlockBytes; remaining -= 2 * kKalynaBlockBytes, p += 2 * kKalynaBlockBytes) {
    word0[1] = word0[0] + 2;
    ++word0[0];
    cipher.encrypt<2>(word0, keystream);
    xor_block(p, keystream[0]);
    xor_block(p + kKalynaBlockBytes, keystream[1]);
    word0[0] = word0[1];
  }
  for (; remaining != 0; remaining -= std::min(remaining, kKalynaBlockBytes), p += kKalynaBlockBytes) {
    ++word0[0];
    cipher.encrypt<1>(word0, keystream);
    if (remaining >= kKalynaBlockBytes) {
      xor_block(p, keystream[0]);
    } else {
      std::uint8_t bytes[kKalynaBlockBytes];
      for (int i = 0; i < 4; ++i) store_le64(bytes + 8 * i, keystream[0][i]);
      for (std::size_t i = 0; i < remaining; ++i) p[i] ^= bytes[i];
      secure_wipe(bytes, sizeof bytes);
      break;
    }
  }
  secure_wipe(word0, sizeof word0);
  secure_wipe(keystream, sizeof keystream);
}

void kalyna_ctr_xor(const KalynaKey& key, std::span<const std::uint8_t, kKalynaBlockBytes> iv,
                    std::span<std::uint8_t> data) {
  std::uint64_t start[4];
  for (int i = 0; i < 4; ++i) start[i] = load_le64(iv.data() + 8 * i);
  kalyna_encrypt_words(key, start, start);
  kalyna_ctr_keystream_xor(key, start, data);
  secure_wipe(start, sizeof start);
}

void gf256_hash_update(std::span<std::uint8_t, 32> accumulator, std::span<const std::uint8_t, 32> h,
                       std::span<const std::uint8_t> data) {
  if (data.empty()) return;
  Gf256 acc, hash_key;
  std::memcpy(acc.w, accumulator.data(), 32);
  std::memcpy(hash_key.w, h.data(), 32);
  const std::size_t whole = data.size() / 32;
  gf256_hash_blocks(acc, hash_key, data.data(), whole);
  const std::size_t tail = data.size() % 32;
  if (tail != 0) {
    std::uint8_t padded[32] = {};
    std::memcpy(padded, data.data() + 32 * whole, tail);
    padded[tail] = 0x80;
    gf256_hash_blocks(acc, hash_key, padded, 1);
    secure_wipe(padded, sizeof padded);
  }
  std::memcpy(accumulator.data(), acc.w, 32);
  secure_wipe(&acc, sizeof acc);
  secure_wipe(&hash_key, sizeof hash_key);
}

KalynaBlock kalyna_gmac(const KalynaKey& key, std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ct,
                        std::uint64_t ad_bits, std::uint64_t ct_bits) {
  const KalynaBlock zero{};
  KalynaBlock h = kalyna_encrypt_block(key, zero);
  KalynaBlock accumulator{};
  gf256_hash_update(accumulator, h, ad);
  gf256_hash_update(accumulator, h, ct);
  secure_wipe(h.data(), h.size());

  // The bit lengths go into the two halves of the final block; no multiplication by H follows.
  std::uint8_t lengths[32] = {};
  store_le64(lengths, ad_bits);
  store_le64(lengths + 16, ct_bits);
  for (std::size_t i = 0; i < 32; ++i) accumulator[i] ^= lengths[i];
  const KalynaBlock tag = kalyna_encrypt_block(key, accumulator);
  secure_wipe(accumulator.data(), accumulator.size());
  secure_wipe(lengths, sizeof lengths);
  return tag;
}

KlnaError frame_job_error(FrameJobFailure failure) {
  if (failure == FrameJobFailure::TagMismatch) return KlnaError::auth_failed();
  return KlnaError::damaged(localized("некоректна довжина кадру", "invalid frame length"));
}

}  // namespace brosk
