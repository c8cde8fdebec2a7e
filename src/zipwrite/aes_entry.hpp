// WinZip AES-256 (AE-2) encryption of one ZIP entry's stored data.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/result.hpp"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace brosk {

using Salt16 = std::array<std::uint8_t, 16>;
using AesAuthCode = std::array<std::uint8_t, 10>;

// The state of one encrypted entry: AES-256 in counter mode (128-bit little-endian counter from 1) and
// HMAC-SHA1 over the ciphertext. Move-only; key material is wiped when it is finished or released. Used
// by one thread at a time.
class AesEntryWriter {
 public:
  AesEntryWriter(AesEntryWriter&& other) noexcept;
  AesEntryWriter& operator=(AesEntryWriter&& other) noexcept;
  AesEntryWriter(const AesEntryWriter&) = delete;
  AesEntryWriter& operator=(const AesEntryWriter&) = delete;
  ~AesEntryWriter();

  // The two password verification bytes written after the salt.
  const std::array<std::uint8_t, 2>& verification() const { return verification_; }

 private:
  friend IoResult<AesEntryWriter> winzip_aes_keys(std::span<const std::uint8_t>, const Salt16&);
  friend void aes_entry_encrypt(AesEntryWriter&, std::span<std::uint8_t>);
  friend AesAuthCode aes_entry_finish(AesEntryWriter&&);
  AesEntryWriter() = default;
  void release();
  void next_keystream_block();

  EVP_CIPHER_CTX* aes_ = nullptr;
  EVP_MAC_CTX* hmac_ = nullptr;
  std::uint64_t counter_low_ = 1;
  std::uint64_t counter_high_ = 0;
  std::array<std::uint8_t, 16> keystream_{};
  unsigned keystream_pos_ = 16;
  std::array<std::uint8_t, 2> verification_{};
};

// Derives the keys (PBKDF2-HMAC-SHA1, 1000 rounds, 66 bytes: AES key, HMAC key, verification value) and
// sets up a fresh writer. The password is its UTF-8 bytes. An Other error when the primitives refuse.
IoResult<AesEntryWriter> winzip_aes_keys(std::span<const std::uint8_t> password, const Salt16& salt);
// Encrypts the next bytes of the entry in place and feeds the ciphertext to the HMAC. Successive calls
// continue one keystream, so the result does not depend on how the data is cut.
void aes_entry_encrypt(AesEntryWriter& writer, std::span<std::uint8_t> data);
// The 10-byte authentication code (the first half of HMAC-SHA1 over all ciphertext); ends the writer.
AesAuthCode aes_entry_finish(AesEntryWriter&& writer);

}  // namespace brosk
