#include "crypto/kalyna_ctr_gmac.hpp"

#include <algorithm>
#include <cstring>

#include "core/wipe.hpp"
#include "crypto/gf256_mul.hpp"
#include "crypto/kalyna_round.hpp"

namespace brosk {

namespace {

using kalyna_detail::round_xor;
using kalyna_detail::spread_column;
using kalyna_detail::State;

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

  // The first round of the counter block whose word 0 is `word0`.
  [[gnu::always_inline]] State first(std::uint64_t word0) const {
    State s{first_round[0], first_round[1], first_round[2], first_round[3]};
    spread_column(word0 + key.round_keys[0][0], s.c0, s.c1, s.c2, s.c3);
    return s;
  }

  // The last round and the final key addition.
  [[gnu::always_inline]] void last(const State& s, std::uint64_t out[4]) const {
    static constexpr std::uint64_t zero[4] = {};
    const State r = round_xor(s, zero);
    const auto& rk = key.round_keys[14];
    out[0] = r.c0 + rk[0];
    out[1] = r.c1 + rk[1];
    out[2] = r.c2 + rk[2];
    out[3] = r.c3 + rk[3];
  }

  // Encrypts the counter block with word 0 `word0`. The round states stay in registers; the keystream
  // goes to `out`, which the caller wipes.
  void encrypt(std::uint64_t word0, std::uint64_t out[4]) const {
    State s = first(word0);
    for (int n = 2; n < 14; ++n) s = round_xor(s, key.round_keys[n]);
    last(s, out);
  }

  // Two blocks at once: their rounds interleave, hiding the lookups' latency.
  void encrypt_pair(std::uint64_t word0_a, std::uint64_t word0_b, std::uint64_t out_a[4],
                    std::uint64_t out_b[4]) const {
    State a = first(word0_a), b = first(word0_b);
    for (int n = 2; n < 14; ++n) {
      a = round_xor(a, key.round_keys[n]);
      b = round_xor(b, key.round_keys[n]);
    }
    last(a, out_a);
    last(b, out_b);
  }
};

void xor_block(std::uint8_t* p, const std::uint64_t keystream[4]) {
  for (int i = 0; i < 4; ++i) store_le64(p + 8 * i, load_le64(p + 8 * i) ^ keystream[i]);
}

}  // namespace

void kalyna_ctr_keystream_xor(const KalynaKey& key, const std::uint64_t start[4], std::span<std::uint8_t> data) {
  const CounterCipher cipher(key, start);
  std::uint64_t counter0 = start[0];  // word 0 of the last counter block used; it alone moves, modulo 2^64
  std::uint64_t keystream[2][4];
  std::uint8_t* p = data.data();
  std::size_t remaining = data.size();
  for (; remaining >= 2 * kalyna_block_bytes; remaining -= 2 * kalyna_block_bytes, p += 2 * kalyna_block_bytes) {
    cipher.encrypt_pair(counter0 + 1, counter0 + 2, keystream[0], keystream[1]);
    counter0 += 2;
    xor_block(p, keystream[0]);
    xor_block(p + kalyna_block_bytes, keystream[1]);
  }
  while (remaining != 0) {
    cipher.encrypt(++counter0, keystream[0]);
    const std::size_t n = std::min(remaining, kalyna_block_bytes);
    if (n == kalyna_block_bytes) {
      xor_block(p, keystream[0]);
    } else {
      std::uint8_t bytes[kalyna_block_bytes];
      for (int i = 0; i < 4; ++i) store_le64(bytes + 8 * i, keystream[0][i]);
      for (std::size_t i = 0; i < n; ++i) p[i] ^= bytes[i];
      secure_wipe(bytes, sizeof bytes);
    }
    p += n;
    remaining -= n;
  }
  secure_wipe(&counter0, sizeof counter0);
  secure_wipe(keystream, sizeof keystream);
}

void kalyna_ctr_xor(const KalynaKey& key, std::span<const std::uint8_t, kalyna_block_bytes> iv,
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

}  // namespace brosk
