/*
 * Expands a 256-bit key into fifteen round keys and encrypts single blocks with them. Expansion
 * derives an intermediate key from the raw key, builds the even round keys from both, then forms
 * the odd ones by rotating bytes. Encryption adds the first and last round keys word by word
 * modulo 2^64 and XORs the thirteen between, so the key must be expanded first.
 */
#include "crypto/kalyna.hpp"

#include "core/wipe.hpp"
#include "crypto/kalyna_round.hpp"

namespace brosk {

using kalyna_detail::round;
using kalyna_detail::round_xor;
using kalyna_detail::State;

namespace {

void add_words(const std::uint64_t a[4], const std::uint64_t b[4], std::uint64_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = a[i] + b[i];
}

void xor_words(const std::uint64_t a[4], const std::uint64_t b[4], std::uint64_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = a[i] ^ b[i];
}

}  // namespace

KalynaKey::~KalynaKey() { drop_kalyna_key(*this); }

void drop_kalyna_key(KalynaKey& key) { secure_wipe(key.round_keys, sizeof key.round_keys); }

void kalyna_expand_key(std::span<const std::uint8_t, kalyna_key_bytes> key, KalynaKey& out) {
  std::uint64_t k[4], kt[4], s[4], t[4], ktr[4], d[4];
  for (int i = 0; i < 4; ++i) k[i] = load_le64(key.data() + 8 * i);

  // The intermediate key; 9 = block words + key words + 1, added to word 0 alone (modulo 2^64).
  const std::uint64_t nine[4] = {9, 0, 0, 0};
  add_words(k, nine, s);
  // Works in place: the round gathers its result in locals before storing it.
  round(s, s);
  xor_words(s, k, s);
  round(s, s);
  add_words(s, k, s);
  round(s, kt);

  for (unsigned j = 0; j < 8; ++j) {
    // Moves one bit within each 16-bit lane: j = 3 gives 0x0008000800080008, and j = 7 still
    // crosses no lane.
    for (int i = 0; i < 4; ++i) t[i] = std::uint64_t{0x0001000100010001} << j;
    add_words(kt, t, ktr);
    // Key words rotated by j: j = 5 gives k[1], k[2], k[3], k[0].
    for (unsigned i = 0; i < 4; ++i) d[i] = k[(i + j) % 4];
    add_words(d, ktr, s);
    round(s, s);
    xor_words(s, ktr, s);
    round(s, s);
    add_words(s, ktr, out.round_keys[2 * j]);
  }

  // Odd round keys: the even one before, as 32 bytes, rotated left by 11 bytes.
  for (unsigned j = 0; j < 7; ++j) {
    std::uint8_t even[32], odd[32];
    for (int i = 0; i < 4; ++i) store_le64(even + 8 * i, out.round_keys[2 * j][i]);
    // odd[0] takes even[11], and odd[21] wraps round to even[0].
    for (unsigned b = 0; b < 32; ++b) odd[b] = even[(b + 11) % 32];
    for (int i = 0; i < 4; ++i) out.round_keys[2 * j + 1][i] = load_le64(odd + 8 * i);
    secure_wipe(even, sizeof even);
    secure_wipe(odd, sizeof odd);
  }

  // `out` may hold older contents, and the loops above fill slots 0..14 only.
  for (std::size_t slot = KalynaKey::round_key_count; slot < KalynaKey::slots; ++slot) {
    for (int i = 0; i < 4; ++i) out.round_keys[slot][i] = 0;
  }

  for (std::uint64_t* words : {k, kt, s, t, ktr, d}) secure_wipe(words, 4 * sizeof(std::uint64_t));
}

void kalyna_encrypt_words(const KalynaKey& key, const std::uint64_t in[4], std::uint64_t out[4]) {
  const auto& rk = key.round_keys;
  State s{in[0] + rk[0][0], in[1] + rk[0][1], in[2] + rk[0][2], in[3] + rk[0][3]};
  for (int n = 1; n < 14; ++n) s = round_xor(s, rk[n]);
  static constexpr std::uint64_t zero[4] = {};
  // Round 14 XORs nothing, because its key is added below instead.
  s = round_xor(s, zero);
  out[0] = s.c0 + rk[14][0];
  out[1] = s.c1 + rk[14][1];
  out[2] = s.c2 + rk[14][2];
  out[3] = s.c3 + rk[14][3];
}

KalynaBlock kalyna_encrypt_block(const KalynaKey& key, std::span<const std::uint8_t, kalyna_block_bytes> input) {
  std::uint64_t words[4];
  for (int i = 0; i < 4; ++i) words[i] = load_le64(input.data() + 8 * i);
  // Encrypting in place works because `in` is fully read before `out` is written.
  kalyna_encrypt_words(key, words, words);
  KalynaBlock out;
  for (int i = 0; i < 4; ++i) store_le64(out.data() + 8 * i, words[i]);
  secure_wipe(words, sizeof words);
  return out;
}

}  // namespace brosk
