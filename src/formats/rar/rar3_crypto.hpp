// RAR 2.9-4.x encryption: AES-128-CBC with a key and IV derived from the password (UTF-16LE) and an
// 8-byte salt by 2^18 rounds of SHA-1.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>

#include "core/wipe.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

struct Rar3Keys {
  SecureBuffer key{16};
  std::array<std::uint8_t, 16> iv{};
};

// password: UTF-8 as the job gives it (converted to UTF-16LE here, the copies wiped). salt may be
// empty (archives made without one). Cancelled when the token is set meanwhile.
RarResult<Rar3Keys> derive_rar3_keys(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                     const CancelToken& cancel);

// Keys per salt, so that the entries of an archive that share one pay for one derivation.
class Rar3KeyCache {
 public:
  RarResult<const Rar3Keys*> get(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                 const CancelToken& cancel);

 private:
  struct Slot {
    std::array<std::uint8_t, 8> salt;
    bool salted;
    Rar3Keys keys;
  };
  std::deque<Slot> slots_;  // a deque keeps the keys handed out in place
};

}  // namespace brosk::rar
