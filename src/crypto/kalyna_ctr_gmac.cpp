#include "crypto/kalyna_ctr_gmac.hpp"

#include <cstring>

#include "core/wipe.hpp"
#include "crypto/gf256_mul.hpp"
#include "crypto/kalyna_round.hpp"
#include "locales/localized.hpp"

namespace brosk {

using kalyna_detail::load_le64;
using kalyna_detail::store_le64;

void kalyna_ctr_keystream_xor(const KalynaKey& key, const std::uint64_t start[4], std::span<std::uint8_t> data) {
  std::uint64_t counter[4] = {start[0], start[1], start[2], start[3]};
  std::uint64_t keystream[4];
  std::uint8_t* p = data.data();
  std::size_t remaining = data.size();
  for (; remaining >= kKalynaBlockBytes; remaining -= kKalynaBlockBytes, p += kKalynaBlockBytes) {
    ++counter[0];
    kalyna_encrypt_words(key, counter, keystream);
    for (int i = 0; i < 4; ++i) store_le64(p + 8 * i, load_le64(p + 8 * i) ^ keystream[i]);
  }
  if (remaining != 0) {
    ++counter[0];
    kalyna_encrypt_words(key, counter, keystream);
    std::uint8_t bytes[kKalynaBlockBytes];
    for (int i = 0; i < 4; ++i) store_le64(bytes + 8 * i, keystream[i]);
    for (std::size_t i = 0; i < remaining; ++i) p[i] ^= bytes[i];
    secure_wipe(bytes, sizeof bytes);
  }
  secure_wipe(counter, sizeof counter);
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
