// 7zAES (method 06F10701): AES-256 in CBC mode with a key derived from the password by SHA-256 over
// 2^cycles rounds of salt, UTF-16LE password and a 64-bit round counter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "formats/sevenzip/sevenzip_error.hpp"

namespace brosk::sevenzip {

struct AesParams {
  unsigned cycles_power = 0;  // 0x3F: the key is salt and password themselves, no hashing
  std::vector<std::uint8_t> salt;
  std::array<std::uint8_t, 16> iv{};
};

// The most rounds we derive a key with (2^24, what the format's writers allow); more is Unsupported.
inline constexpr unsigned max_cycles_power = 24;

// Parses the coder properties; Other ("damaged ...") for a malformed layout, Other for too many rounds.
SevenZipResult<AesParams> parse_aes_properties(std::span<const std::uint8_t> properties);

// The 32-byte key for a password given as UTF-16LE bytes. Takes 2^cycles_power SHA-256 rounds.
SecureBuffer derive_aes_key(const AesParams& params, std::span<const std::uint8_t> password_utf16le);

// A reader of the decrypted bytes of `source` (whose length is a whole number of 16-byte blocks; a cut
// block is InvalidData). Errors of the source pass through unchanged. The key schedule is wiped when the
// reader goes. Not safe for concurrent use.
IoResult<std::unique_ptr<Reader>> make_aes_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> key,
                                                   const std::array<std::uint8_t, 16>& iv);

}  // namespace brosk::sevenzip
