/*
 * Runs one PBKDF2 chain with HMAC-SHA256 and takes three values from it: the AES key, the key for
 * the checksums and the password check. Rar5KeyCache repeats the slow derivation only for a new
 * salt or cost, and the keyed functions turn a plain checksum into the form stored under
 * encryption.
 */
#include "formats/rar/rar5_crypto.hpp"

#include <algorithm>
#include <cstring>

#include "formats/rar/rar_aes.hpp"

namespace brosk::rar {

RarResult<Rar5Keys> derive_rar5_keys(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                                     unsigned log2_count, const CancelToken& cancel) {
  if (log2_count > rar5_max_kdf_log2) return rar_damaged("unsupported key derivation cost");
  const HmacSha256 prf(password);
  std::uint8_t first[20];
  std::memcpy(first, salt.data(), 16);
  // Block number 1 in big-endian order follows the salt. One block is enough, as each value taken
  // is at most 32 bytes, the size of one SHA-256 output.
  first[16] = 0, first[17] = 0, first[18] = 0, first[19] = 1;
  std::array<std::uint8_t, 32> u = prf.mac(first);
  std::array<std::uint8_t, 32> f = u;

  Rar5Keys keys;
  // One chain of PBKDF2 rounds gives all three values: at 2^n rounds, 16 more, and 16 more again.
  const std::uint64_t marks[3] = {(std::uint64_t{1} << log2_count) - 1, 16, 16};
  for (int stage = 0; stage < 3; ++stage) {
    for (std::uint64_t j = 0; j < marks[stage]; ++j) {
      if ((j & 4095) == 4095 && cancel.is_set()) {
        secure_wipe(std::span(u));
        secure_wipe(std::span(f));
        return rar_fail(RarError::cancelled());
      }
      u = prf.mac(u);
      for (int k = 0; k < 32; ++k) f[k] ^= u[k];
    }
    if (stage == 0) std::memcpy(keys.key.data(), f.data(), 32);
    if (stage == 1) std::memcpy(keys.hash_key.data(), f.data(), 32);
    if (stage == 2)
      for (int k = 0; k < 32; ++k) keys.check[k % 8] ^= f[k];
  }
  secure_wipe(std::span(u));
  secure_wipe(std::span(f));
  return keys;
}

std::uint32_t keyed_crc32(std::uint32_t crc, std::span<const std::uint8_t> hash_key) {
  const std::uint8_t raw[4] = {static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8),
                               static_cast<std::uint8_t>(crc >> 16), static_cast<std::uint8_t>(crc >> 24)};
  const auto digest = HmacSha256(hash_key).mac(raw);
  std::uint32_t out = 0;
  // Folds 32 bytes into 4: digest bytes 0, 4, 8 and so on up to 28 are XORed into the lowest byte
  // of the result.
  for (unsigned i = 0; i < digest.size(); ++i) out ^= std::uint32_t{digest[i]} << ((i & 3) * 8);
  return out;
}

std::array<std::uint8_t, 32> keyed_blake2(std::span<const std::uint8_t, 32> digest,
                                          std::span<const std::uint8_t> hash_key) {
  return HmacSha256(hash_key).mac(digest);
}

RarResult<const Rar5Keys*> Rar5KeyCache::get(std::span<const std::uint8_t> password,
                                             std::span<const std::uint8_t, 16> salt, unsigned log2_count,
                                             const CancelToken& cancel) {
  for (const Slot& s : slots_)
    if (s.log2_count == log2_count && std::equal(s.salt.begin(), s.salt.end(), salt.begin())) return &s.keys;
  auto keys = derive_rar5_keys(password, salt, log2_count, cancel);
  // A cancelled or failed derivation leaves no slot behind, so a later call starts it again.
  if (!keys) return std::unexpected(std::move(keys).error());
  Slot slot{{}, log2_count, std::move(*keys)};
  std::copy(salt.begin(), salt.end(), slot.salt.begin());
  slots_.push_back(std::move(slot));
  return &slots_.back().keys;
}

}  // namespace brosk::rar
