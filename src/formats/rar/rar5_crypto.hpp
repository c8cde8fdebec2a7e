// RAR 5.0 encryption: the key, the checksum key and the password check value, all derived from the
// password with PBKDF2-HMAC-SHA256; and the keyed form of the checksums under encryption.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <deque>

#include "core/wipe.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

inline constexpr unsigned rar5_max_kdf_log2 = 24;

struct Rar5Keys {
  SecureBuffer key{32};       // AES-256 key: 2^log2 rounds
  SecureBuffer hash_key{32};  // for the keyed checksums: 16 rounds more
  std::array<std::uint8_t, 8> check{};  // password check value: 16 rounds more, folded to 8 bytes
};

// Derives the keys; Cancelled when the token is set meanwhile (tested every 4096 rounds), a damaged-
// archive error for a count above 2^24.
RarResult<Rar5Keys> derive_rar5_keys(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                                     unsigned log2_count, const CancelToken& cancel);

// The keyed forms under encryption: a CRC32 or a BLAKE2sp digest put through HMAC-SHA256 with the hash key.
std::uint32_t keyed_crc32(std::uint32_t crc, std::span<const std::uint8_t> hash_key);
std::array<std::uint8_t, 32> keyed_blake2(std::span<const std::uint8_t, 32> digest,
                                          std::span<const std::uint8_t> hash_key);

// Keeps derived keys per salt and count, so that an archive whose entries share a salt pays for one
// derivation. Not safe for concurrent use.
class Rar5KeyCache {
 public:
  RarResult<const Rar5Keys*> get(std::span<const std::uint8_t> password, std::span<const std::uint8_t, 16> salt,
                                 unsigned log2_count, const CancelToken& cancel);

 private:
  struct Slot {
    std::array<std::uint8_t, 16> salt;
    unsigned log2_count;
    Rar5Keys keys;
  };
  std::deque<Slot> slots_;  // a deque keeps the keys handed out in place
};

}  // namespace brosk::rar
