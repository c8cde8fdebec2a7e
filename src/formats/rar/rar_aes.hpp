// AES-CBC decryption of RAR data and headers (AES-256 in RAR 5.0, AES-128 in RAR 2.9-4.x), and the
// HMAC-SHA256 that RAR 5.0 builds its key derivation and keyed checksums on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"
#include "core/wipe.hpp"

namespace brosk::rar {

// A CBC decryptor that carries its chaining block from call to call. The key schedule is wiped when
// the object goes. Not safe for concurrent use.
class AesCbcDecryptor {
 public:
  // key.size() is 16 or 32.
  AesCbcDecryptor(std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv);
  ~AesCbcDecryptor();
  AesCbcDecryptor(const AesCbcDecryptor&) = delete;
  AesCbcDecryptor& operator=(const AesCbcDecryptor&) = delete;

  // Decrypts data in place; data.size() is a multiple of 16.
  void decrypt(std::span<std::uint8_t> data);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Decrypts a packed stream whose ciphertext is padded to whole blocks: reads all of `inner` (whose
// length is a multiple of 16; a shorter last block is damaged input) and serves the plaintext.
class AesCbcReader final : public Reader {
 public:
  AesCbcReader(Reader& inner, std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv);
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  Reader& inner_;
  AesCbcDecryptor cipher_;
  std::array<std::uint8_t, 1 << 16> block_{};
  std::size_t begin_ = 0, end_ = 0;
};

// HMAC-SHA256 with a fixed key, reusable for many messages. Key copies are wiped.
class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const std::uint8_t> key);
  ~HmacSha256();
  HmacSha256(const HmacSha256&) = delete;
  HmacSha256& operator=(const HmacSha256&) = delete;
  std::array<std::uint8_t, 32> mac(std::span<const std::uint8_t> message) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data);

}  // namespace brosk::rar
