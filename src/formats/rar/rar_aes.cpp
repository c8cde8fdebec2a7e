/*
 * Runs RAR's encryption and keyed hashing on OpenSSL. AesCbcReader fills its buffer with
 * ciphertext, has its AesCbcDecryptor decrypt it in place and hands out plaintext until the buffer
 * is used up. The decryptor keeps the CBC chain in its context, so data must pass through it once
 * and in stream order. HmacSha256 absorbs its key once into two SHA-256 contexts, which mac copies
 * and finishes for each message.
 */
#include "formats/rar/rar_aes.hpp"

#include <openssl/evp.h>

#include <cstring>
#include <new>

namespace brosk::rar {

struct AesCbcDecryptor::Impl {
  EVP_CIPHER_CTX* ctx = nullptr;
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }  // the context wipes its key schedule when freed
};

AesCbcDecryptor::AesCbcDecryptor(std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv)
    : impl_(std::make_unique<Impl>()) {
  impl_->ctx = EVP_CIPHER_CTX_new();
  if (impl_->ctx == nullptr) throw std::bad_alloc();
  // A size other than 32 selects AES-128, which reads 16 key bytes whatever the span holds.
  const EVP_CIPHER* cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
  EVP_DecryptInit_ex(impl_->ctx, cipher, nullptr, key.data(), iv.data());
  // With padding on, OpenSSL would hold back the last block of a call; with it off, whole blocks
  // come out of the call that put them in.
  EVP_CIPHER_CTX_set_padding(impl_->ctx, 0);
}

AesCbcDecryptor::~AesCbcDecryptor() = default;

void AesCbcDecryptor::decrypt(std::span<std::uint8_t> data) {
  int out = 0;
  EVP_DecryptUpdate(impl_->ctx, data.data(), &out, data.data(), static_cast<int>(data.size()));
}

AesCbcReader::AesCbcReader(Reader& inner, std::span<const std::uint8_t> key, std::span<const std::uint8_t, 16> iv)
    : inner_(inner), cipher_(key, iv) {}

IoResult<std::size_t> AesCbcReader::read(std::span<std::uint8_t> buf) {
  if (begin_ == end_) {
    auto got = read_full(inner_, block_);
    if (!got) return got;
    // Rounds down to whole 16-byte blocks: 40 bytes give 32, and the mismatch is reported as
    // damaged input.
    const std::size_t whole = *got & ~std::size_t{15};
    if (whole != *got) return io_fail(IoErrorKind::InvalidData, "encrypted data end inside a block");
    cipher_.decrypt(std::span(block_.data(), whole));
    begin_ = 0;
    end_ = whole;
    if (whole == 0) return 0;
  }
  const std::size_t n = std::min(buf.size(), end_ - begin_);
  std::memcpy(buf.data(), block_.data() + begin_, n);
  begin_ += n;
  if (begin_ == end_) secure_wipe(block_.data(), end_);
  return n;
}

struct HmacSha256::Impl {
  EVP_MD_CTX* inner = nullptr;
  EVP_MD_CTX* outer = nullptr;
  EVP_MD_CTX* work = nullptr;
  // Freeing a null context does nothing, so a constructor that throws halfway still releases what
  // it had allocated.
  ~Impl() {
    EVP_MD_CTX_free(inner);
    EVP_MD_CTX_free(outer);
    EVP_MD_CTX_free(work);
  }
};

HmacSha256::HmacSha256(std::span<const std::uint8_t> key) : impl_(std::make_unique<Impl>()) {
  std::uint8_t block[64] = {};
  // A key longer than the 64-byte SHA-256 block is replaced by its 32-byte digest; a shorter one
  // is filled up with zeros.
  if (key.size() > 64) {
    const auto digest = sha256(key);
    std::memcpy(block, digest.data(), digest.size());
  } else {
    if (!key.empty()) std::memcpy(block, key.data(), key.size());
  }
  impl_->inner = EVP_MD_CTX_new();
  impl_->outer = EVP_MD_CTX_new();
  impl_->work = EVP_MD_CTX_new();
  if (!impl_->inner || !impl_->outer || !impl_->work) throw std::bad_alloc();
  std::uint8_t pad[64];
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
  EVP_DigestInit_ex(impl_->inner, EVP_sha256(), nullptr);
  EVP_DigestUpdate(impl_->inner, pad, 64);
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
  EVP_DigestInit_ex(impl_->outer, EVP_sha256(), nullptr);
  EVP_DigestUpdate(impl_->outer, pad, 64);
  secure_wipe(pad, sizeof pad);
  secure_wipe(block, sizeof block);
}

HmacSha256::~HmacSha256() = default;

std::array<std::uint8_t, 32> HmacSha256::mac(std::span<const std::uint8_t> message) const {
  std::array<std::uint8_t, 32> inner_digest, out;
  unsigned n = 0;
  // Working on a copy leaves the keyed context ready for the next message. All calls share work,
  // so calls on one object must not overlap.
  EVP_MD_CTX_copy_ex(impl_->work, impl_->inner);
  EVP_DigestUpdate(impl_->work, message.data(), message.size());
  EVP_DigestFinal_ex(impl_->work, inner_digest.data(), &n);
  EVP_MD_CTX_copy_ex(impl_->work, impl_->outer);
  EVP_DigestUpdate(impl_->work, inner_digest.data(), inner_digest.size());
  EVP_DigestFinal_ex(impl_->work, out.data(), &n);
  return out;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 32> out;
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
  return out;
}

}  // namespace brosk::rar
