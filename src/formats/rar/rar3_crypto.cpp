/*
 * Turns a password and an optional salt into an AES key and IV through a long SHA-1 chain, and
 * keeps the results by salt. Rar3KeyCache::get searches its slots first and runs derive_rar3_keys
 * on a miss; a failed or cancelled derivation leaves no slot behind. The pointers it returns stay
 * valid as long as the cache lives.
 */
#include "formats/rar/rar3_crypto.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/utf16.hpp"

namespace brosk::rar {
namespace {

constexpr std::uint32_t rounds = 0x40000;

// Freeing a null context does nothing in OpenSSL, so the destructor also serves the early return
// after a failed allocation.
struct DigestContexts {
  EVP_MD_CTX* main = EVP_MD_CTX_new();
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  ~DigestContexts() {
    EVP_MD_CTX_free(main);
    EVP_MD_CTX_free(copy);
  }
};

}  // namespace

RarResult<Rar3Keys> derive_rar3_keys(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                     const CancelToken& cancel) {
  std::u16string wide = utf8_to_utf16(std::string_view(reinterpret_cast<const char*>(password.data()), password.size()));
  // The format's readers take at most 127 characters of a password.
  if (wide.size() > 127) wide.resize(127);
  SecureBuffer raw(wide.size() * 2 + salt.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    raw[2 * i] = static_cast<std::uint8_t>(wide[i]);
    raw[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
  }
  secure_wipe(wide.data(), wide.size() * sizeof(char16_t));
  if (!salt.empty()) std::memcpy(raw.data() + wide.size() * 2, salt.data(), salt.size());

  Rar3Keys keys;
  DigestContexts ctx;
  if (ctx.main == nullptr || ctx.copy == nullptr) return rar_damaged("not enough memory for the key derivation");
  EVP_DigestInit_ex(ctx.main, EVP_sha1(), nullptr);
  std::uint8_t digest[20];
  unsigned n = 0;
  for (std::uint32_t i = 0; i < rounds; ++i) {
    if ((i & 0x3FFF) == 0 && cancel.is_set()) return rar_fail(RarError::cancelled());
    EVP_DigestUpdate(ctx.main, raw.data(), raw.size());
    const std::uint8_t counter[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                     static_cast<std::uint8_t>(i >> 16)};
    EVP_DigestUpdate(ctx.main, counter, 3);
    // Finalising ends a context, so the digest so far is taken from a copy while main runs on.
    // rounds / 16 is 0x4000: round 0 gives iv[0], round 0x4000 iv[1] and round 0x3C000 iv[15].
    if (i % (rounds / 16) == 0) {
      EVP_MD_CTX_copy_ex(ctx.copy, ctx.main);
      EVP_DigestFinal_ex(ctx.copy, digest, &n);
      keys.iv[i / (rounds / 16)] = digest[19];
    }
  }
  EVP_DigestFinal_ex(ctx.main, digest, &n);
  // The key is the first four digest words, each taken low byte first.
  for (int w = 0; w < 4; ++w)
    for (int b = 0; b < 4; ++b) keys.key[4 * w + b] = digest[4 * w + 3 - b];
  secure_wipe(digest, sizeof digest);
  return keys;
}

RarResult<const Rar3Keys*> Rar3KeyCache::get(std::span<const std::uint8_t> password,
                                             std::span<const std::uint8_t> salt, const CancelToken& cancel) {
  // The password is not compared, so one cache must serve a single password. A salt has to be
  // empty or 8 bytes long; without one, the salted flag alone decides the match.
  for (const Slot& s : slots_)
    if (s.salted == !salt.empty() && (salt.empty() || std::equal(salt.begin(), salt.end(), s.salt.begin())))
      return &s.keys;
  auto keys = derive_rar3_keys(password, salt, cancel);
  if (!keys) return std::unexpected(std::move(keys).error());
  Slot slot{{}, !salt.empty(), std::move(*keys)};
  std::copy_n(salt.begin(), std::min<std::size_t>(salt.size(), 8), slot.salt.begin());
  slots_.push_back(std::move(slot));
  return &slots_.back().keys;
}

}  // namespace brosk::rar
