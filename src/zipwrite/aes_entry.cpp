#include "zipwrite/aes_entry.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/bytes.hpp"
#include "core/wipe.hpp"
#include "crypto/pbkdf2_sha1.hpp"

namespace brosk {

namespace {

constexpr unsigned pbkdf2_rounds = 1000;
constexpr std::size_t derived_size = 66;
// Keystream made ahead in one cipher call when a piece spans many blocks.
constexpr std::size_t batch_blocks = 64;

// Fetched once: a fetch searches the providers under a lock that every deriving thread would share.
EVP_MAC* hmac_algorithm() {
  static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  return mac;
}

// XORs whole blocks a word at a time: a byte loop over these buffers, which the compiler must assume
// may overlap, is not vectorised and would cost more than the cipher itself.
void xor_into(std::uint8_t* data, const std::uint8_t* stream, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, data + i, 8);
    std::memcpy(&b, stream + i, 8);
    a ^= b;
    std::memcpy(data + i, &a, 8);
  }
}

}  // namespace

AesEntryWriter::AesEntryWriter(AesEntryWriter&& other) noexcept { *this = std::move(other); }

AesEntryWriter& AesEntryWriter::operator=(AesEntryWriter&& other) noexcept {
  if (this != &other) {
    release();
    aes_ = std::exchange(other.aes_, nullptr);
    hmac_ = std::exchange(other.hmac_, nullptr);
    counter_low_ = other.counter_low_;
    counter_high_ = other.counter_high_;
    keystream_ = other.keystream_;
    keystream_pos_ = other.keystream_pos_;
    verification_ = other.verification_;
    secure_wipe(std::span(other.keystream_));
  }
  return *this;
}

AesEntryWriter::~AesEntryWriter() { release(); }

void AesEntryWriter::release() {
  // Both free functions cleanse the key schedule and the HMAC key before releasing them.
  EVP_CIPHER_CTX_free(std::exchange(aes_, nullptr));
  EVP_MAC_CTX_free(std::exchange(hmac_, nullptr));
  secure_wipe(std::span(keystream_));
}

void AesEntryWriter::next_keystream_block() {
  std::uint8_t counter[16];
  store_le64(counter, counter_low_);
  store_le64(counter + 8, counter_high_);
  if (++counter_low_ == 0) ++counter_high_;
  int out_len = 0;
  EVP_EncryptUpdate(aes_, keystream_.data(), &out_len, counter, 16);
  keystream_pos_ = 0;
}

IoResult<AesEntryWriter> winzip_aes_keys(std::span<const std::uint8_t> password, const Salt16& salt) {
  std::uint8_t derived[derived_size];
  struct WipeDerived {
    std::uint8_t* bytes;
    ~WipeDerived() { secure_wipe(bytes, derived_size); }
  } wipe_derived{derived};

  pbkdf2_hmac_sha1(password, salt, pbkdf2_rounds, std::span(derived));

  AesEntryWriter writer;
  writer.aes_ = EVP_CIPHER_CTX_new();
  if (writer.aes_ == nullptr ||
      EVP_EncryptInit_ex(writer.aes_, EVP_aes_256_ecb(), nullptr, derived, nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(writer.aes_, 0) != 1)
    return io_fail(IoErrorKind::Other, "AES-256 set-up failed");

  EVP_MAC* mac = hmac_algorithm();
  if (mac == nullptr) return io_fail(IoErrorKind::Other, "HMAC is not available");
  writer.hmac_ = EVP_MAC_CTX_new(mac);
  char digest[] = "SHA1";
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
  if (writer.hmac_ == nullptr || EVP_MAC_init(writer.hmac_, derived + 32, 32, params) != 1)
    return io_fail(IoErrorKind::Other, "Invalid Length");

  writer.verification_ = {derived[64], derived[65]};
  return writer;
}

void aes_entry_encrypt(AesEntryWriter& writer, std::span<std::uint8_t> data) {
  std::uint8_t* p = data.data();
  std::size_t left = data.size();
  // Finish a block started by the previous piece.
  while (left != 0 && writer.keystream_pos_ < 16) {
    *p++ ^= writer.keystream_[writer.keystream_pos_++];
    --left;
  }
  // Whole blocks in batches: one cipher call for many counter values.
  std::uint8_t counters[batch_blocks * 16];
  std::uint8_t stream[batch_blocks * 16];
  while (left >= 16) {
    const std::size_t blocks = std::min(left / 16, batch_blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
      store_le64(counters + 16 * b, writer.counter_low_);
      store_le64(counters + 16 * b + 8, writer.counter_high_);
      if (++writer.counter_low_ == 0) ++writer.counter_high_;
    }
    int out_len = 0;
    EVP_EncryptUpdate(writer.aes_, stream, &out_len, counters, static_cast<int>(blocks * 16));
    xor_into(p, stream, blocks * 16);
    p += blocks * 16;
    left -= blocks * 16;
  }
  secure_wipe(stream, sizeof stream);
  // A tail shorter than a block starts a new keystream block that the next piece continues.
  if (left != 0) {
    writer.next_keystream_block();
    while (left != 0) {
      *p++ ^= writer.keystream_[writer.keystream_pos_++];
      --left;
    }
  }
  if (!data.empty()) EVP_MAC_update(writer.hmac_, data.data(), data.size());
}

AesAuthCode aes_entry_finish(AesEntryWriter&& writer) {
  std::uint8_t mac[EVP_MAX_MD_SIZE];
  std::size_t mac_len = 0;
  EVP_MAC_final(writer.hmac_, mac, &mac_len, sizeof mac);
  AesAuthCode code{};
  std::copy_n(mac, code.size(), code.begin());
  secure_wipe(mac, sizeof mac);
  writer.release();
  return code;
}

}  // namespace brosk
