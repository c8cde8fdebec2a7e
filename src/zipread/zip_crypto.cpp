/*
 * Decrypts the two kinds of encrypted ZIP entry as streaming readers over the raw bytes. Each open
 * function consumes the leading header, uses it to test the password and returns a reader placed
 * at the first data byte. The ZipCrypto reader only decrypts, while the AES reader also computes
 * an HMAC and compares it with the code stored after the data. Both ciphers carry state from byte
 * to byte, so the data is read once and in order.
 */
#include "zipread/zip_crypto.hpp"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "core/wipe.hpp"
#include "crypto/pbkdf2_sha1.hpp"

namespace brosk {

namespace {

// One table step of CRC-32 without the usual inversion before and after, since the cipher feeds it
// raw key words. C++ guarantees that the table is built once, even with several threads.
std::uint32_t crc_byte(std::uint32_t crc, std::uint8_t b) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

struct ZipCryptoKeys {
  std::array<std::uint32_t, 3> k{0x12345678u, 0x23456789u, 0x34567890u};
  // Order matters: each word takes in the one just updated. The multiplication relies on unsigned
  // wrap-around.
  void update(std::uint8_t b) {
    k[0] = crc_byte(k[0], b);
    k[1] = (k[1] + (k[0] & 0xFF)) * 134775813u + 1;
    k[2] = crc_byte(k[2], static_cast<std::uint8_t>(k[1] >> 24));
  }
  std::uint8_t decrypt(std::uint8_t c) {
    // t fits in 16 bits, so t * (t ^ 1) stays within 32 bits; only bits 8 to 15 of it are used.
    std::uint32_t t = (k[2] | 2) & 0xFFFF;
    std::uint8_t p = static_cast<std::uint8_t>(c ^ static_cast<std::uint8_t>((t * (t ^ 1)) >> 8));
    // The keys advance on the plain byte, not the encrypted one, so this has to follow the XOR.
    update(p);
    return p;
  }
};

class ZipCryptoReader final : public Reader {
 public:
  ZipCryptoReader(std::unique_ptr<Reader> raw, const ZipCryptoKeys& keys) : raw_(std::move(raw)), keys_(keys) {}
  ~ZipCryptoReader() override { secure_wipe(keys_.k.data(), sizeof(keys_.k)); }
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    auto n = raw_->read(buf);
    if (!n) return n;
    for (std::size_t i = 0; i < *n; ++i) buf[i] = keys_.decrypt(buf[i]);
    return n;
  }

 private:
  std::unique_ptr<Reader> raw_;
  ZipCryptoKeys keys_;
};

ZipError raw_read_error(IoError e) {
  if (e.kind() == IoErrorKind::UnexpectedEof) return ZipError::invalid_archive("an encrypted entry is too short");
  return ZipError::io(std::move(e));
}

// data ^= key, eight bytes at a time: a byte loop with a refill test inside costs more than the cipher.
void xor_into(std::span<std::uint8_t> data, std::span<const std::uint8_t> key) {
  // key must be at least as long as data. For 20 bytes the word loop handles 16 and the byte loop
  // the last 4; memcpy allows buffers of any alignment.
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, data.data() + i, 8);
    std::memcpy(&b, key.data() + i, 8);
    a ^= b;
    std::memcpy(data.data() + i, &a, 8);
  }
  for (; i < data.size(); ++i) data[i] ^= key[i];
}

constexpr std::size_t aes_code_size = 10;
constexpr std::size_t aes_block = 16;
constexpr std::size_t keystream_blocks = 256;

class AesReader final : public AesEntryReader {
 public:
  AesReader(std::unique_ptr<Reader> raw, std::uint64_t data_size) : raw_(std::move(raw)), left_(data_size) {}
  ~AesReader() override {
    // Both free functions accept null, so this also works after init stopped halfway.
    EVP_CIPHER_CTX_free(cipher_);
    EVP_MAC_CTX_free(mac_);
    secure_wipe(keystream_.data(), keystream_.size());
    secure_wipe(counter_.data(), counter_.size());
  }

  bool init(std::span<const std::uint8_t> aes_key, std::span<const std::uint8_t> mac_key) {
    // ECB serves only to encrypt counter blocks; read XORs the result over the data, which makes
    // this counter mode.
    const EVP_CIPHER* kind = aes_key.size() == 16   ? EVP_aes_128_ecb()
                             : aes_key.size() == 24 ? EVP_aes_192_ecb()
                                                    : EVP_aes_256_ecb();
    cipher_ = EVP_CIPHER_CTX_new();
    if (!cipher_ || EVP_EncryptInit_ex(cipher_, kind, nullptr, aes_key.data(), nullptr) != 1) return false;
    EVP_CIPHER_CTX_set_padding(cipher_, 0);
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!mac) return false;
    mac_ = EVP_MAC_CTX_new(mac);
    EVP_MAC_free(mac);
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_construct_end()};
    return mac_ && EVP_MAC_init(mac_, mac_key.data(), mac_key.size(), params) == 1;
  }

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    if (left_ == 0) {
      // The check runs before the end is reported, so a caller that reads on until 0 gets a
      // mismatch as an error.
      BROSK_TRY(verify());
      return 0;
    }
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_));
    auto n = read_some(*raw_, buf.first(want));
    if (!n) return n;
    if (*n == 0) return io_fail(IoErrorKind::InvalidData, "encrypted data ends early");
    // The HMAC covers the encrypted bytes, so it must be updated before the loop below decrypts
    // buf in place.
    if (EVP_MAC_update(mac_, buf.data(), *n) != 1) return io_fail(IoErrorKind::Other, "HMAC-SHA1 failed");
    for (std::size_t i = 0; i < *n;) {
      if (ks_pos_ == ks_len_) BROSK_TRY(refill_keystream());
      // With ks_pos_ at 4090 and 10 bytes to go, the first run takes 6, a refill follows and the
      // second takes 4.
      const std::size_t run = std::min(*n - i, ks_len_ - ks_pos_);
      xor_into(buf.subspan(i, run), std::span<const std::uint8_t>(keystream_).subspan(ks_pos_, run));
      i += run;
      ks_pos_ += run;
    }
    left_ -= *n;
    return n;
  }

  IoResult<void> verify() override {
    // The stored code can be read and the HMAC finished only once, so the verdict is kept for
    // later calls.
    if (verified_) return *verified_;
    std::array<std::uint8_t, 4096> sink{};
    // Data the caller left unread still goes through read, since the HMAC needs all of it. read
    // calls verify only when left_ is 0, so the two do not recurse endlessly.
    while (left_ > 0) {
      auto n = read(std::span(sink).first(static_cast<std::size_t>(std::min<std::uint64_t>(sink.size(), left_))));
      if (!n) return std::unexpected(std::move(n).error());
    }
    std::array<std::uint8_t, aes_code_size> stored{};
    if (auto r = read_exact(*raw_, stored); !r) {
      if (r.error().kind() != IoErrorKind::UnexpectedEof) return r;
      verified_ = io_fail(IoErrorKind::InvalidData, "the authentication code is missing");
      return *verified_;
    }
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> code{};
    std::size_t code_len = 0;
    if (EVP_MAC_final(mac_, code.data(), &code_len, code.size()) != 1 || code_len < aes_code_size)
      return io_fail(IoErrorKind::Other, "HMAC-SHA1 failed");
    // The first 10 of the 20 HMAC-SHA1 bytes are compared, in a time that does not depend on where
    // they differ.
    if (CRYPTO_memcmp(code.data(), stored.data(), aes_code_size) != 0)
      verified_ = io_fail(IoErrorKind::InvalidData, "the authentication code does not match");
    else
      verified_ = IoResult<void>{};
    return *verified_;
  }

 private:
  IoResult<void> refill_keystream() {
    // The increment carries on while a byte wraps to 0, so after 255 the counter's first two bytes
    // are 0 and 1. The first refill covers counters 1 to 256.
    for (std::size_t b = 0; b < keystream_blocks; ++b) {
      // Little-endian block counter, starting from 1.
      for (std::size_t i = 0; i < aes_block && ++counter_[i] == 0; ++i) {
      }
      std::copy(counter_.begin(), counter_.end(), keystream_.begin() + static_cast<std::ptrdiff_t>(b * aes_block));
    }
    int out_len = 0;
    if (EVP_EncryptUpdate(cipher_, keystream_.data(), &out_len, keystream_.data(), static_cast<int>(keystream_.size())) != 1)
      return io_fail(IoErrorKind::Other, "AES failed");
    ks_pos_ = 0;
    ks_len_ = static_cast<std::size_t>(out_len);
    return {};
  }

  std::unique_ptr<Reader> raw_;
  std::uint64_t left_;
  EVP_CIPHER_CTX* cipher_ = nullptr;
  EVP_MAC_CTX* mac_ = nullptr;
  std::array<std::uint8_t, aes_block> counter_{};
  std::array<std::uint8_t, aes_block * keystream_blocks> keystream_{};
  std::size_t ks_pos_ = 0;
  std::size_t ks_len_ = 0;
  std::optional<IoResult<void>> verified_;
};

}  // namespace

ZipResult<std::unique_ptr<Reader>> open_zipcrypto(std::unique_ptr<Reader> raw, std::span<const std::uint8_t> password,
                                                  std::uint8_t check_byte) {
  ZipCryptoKeys keys;
  for (std::uint8_t b : password) keys.update(b);
  std::array<std::uint8_t, 12> header{};
  if (auto r = read_exact(*raw, header); !r) {
    secure_wipe(keys.k.data(), sizeof(keys.k));
    return std::unexpected(raw_read_error(std::move(r).error()));
  }
  std::uint8_t last = 0;
  // Decrypting the header also moves the keys on to the first data byte. Only its last byte is
  // compared, so about one wrong password in 256 still gets through here.
  for (std::uint8_t& c : header) last = keys.decrypt(c);
  secure_wipe(header.data(), header.size());
  if (last != check_byte) {
    secure_wipe(keys.k.data(), sizeof(keys.k));
    return std::unexpected(ZipError::invalid_password());
  }
  // The reader takes its own copy of the keys, so the local ones can be wiped afterwards.
  auto reader = std::make_unique<ZipCryptoReader>(std::move(raw), keys);
  secure_wipe(keys.k.data(), sizeof(keys.k));
  return reader;
}

ZipResult<std::unique_ptr<AesEntryReader>> open_winzip_aes(std::unique_ptr<Reader> raw, std::uint64_t raw_size,
                                                           std::span<const std::uint8_t> password,
                                                           std::uint8_t strength) {
  if (strength < 1 || strength > 3)
    return std::unexpected(ZipError::unsupported_archive("unknown WinZip AES key strength"));
  std::size_t key_len = 8 + 8 * static_cast<std::size_t>(strength);  // 16, 24, 32
  std::size_t salt_len = key_len / 2;
  // This also keeps the subtraction that gives the data size from wrapping. At strength 3 the
  // least is 16 + 2 + 10 = 28 bytes.
  if (raw_size < salt_len + 2 + aes_code_size)
    return std::unexpected(ZipError::invalid_archive("a WinZip AES entry is too short"));
  std::array<std::uint8_t, 16 + 2> head{};
  auto head_span = std::span(head).first(salt_len + 2);
  if (auto r = read_exact(*raw, head_span); !r) return std::unexpected(raw_read_error(std::move(r).error()));

  // Holds the AES key, the HMAC key and two bytes that check the password; at strength 3 that is
  // 32 + 32 + 2 = 66 bytes.
  SecureBuffer derived(2 * key_len + 2);
  pbkdf2_hmac_sha1(password, head_span.first(salt_len), 1000, derived.span());
  if (derived[2 * key_len] != head[salt_len] || derived[2 * key_len + 1] != head[salt_len + 1])
    return std::unexpected(ZipError::invalid_password());
  // Salt, check bytes and code are not data: 128 raw bytes at strength 3 leave 100.
  auto reader = std::make_unique<AesReader>(std::move(raw), raw_size - salt_len - 2 - aes_code_size);
  if (!reader->init(derived.span().first(key_len), derived.span().subspan(key_len, key_len)))
    return std::unexpected(ZipError::io(IoError(IoErrorKind::Other, "AES set-up failed")));
  return reader;
}

}  // namespace brosk
