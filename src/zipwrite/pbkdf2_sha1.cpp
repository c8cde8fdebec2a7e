#include "zipwrite/pbkdf2_sha1.hpp"

// OpenSSL 3 offers SHA-1's block function only through its deprecated low-level interface; the general
// interface costs a context copy and a finish per hash, four times the hashing itself here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <algorithm>
#include <array>

#include "core/wipe.hpp"

namespace brosk {

namespace {

constexpr std::size_t block_size = 64;
constexpr std::size_t digest_size = 20;

void store_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

void store_state(std::uint8_t* out, const SHA_CTX& state) {
  store_be32(out, state.h0);
  store_be32(out + 4, state.h1);
  store_be32(out + 8, state.h2);
  store_be32(out + 12, state.h3);
  store_be32(out + 16, state.h4);
}

// Wipes every secret of one derivation when it goes, on every path.
struct Secrets {
  std::array<std::uint8_t, block_size> pad{};
  SHA_CTX inner{};
  SHA_CTX outer{};
  SHA_CTX work{};
  // A 20-byte message after one pad block, padded as the hash's last block: 84 bytes in all.
  std::array<std::uint8_t, block_size> message{};
  std::array<std::uint8_t, digest_size> u{};
  std::array<std::uint8_t, digest_size> sum{};
  ~Secrets() { secure_wipe(this, sizeof *this); }
};

}  // namespace

void pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned rounds,
                      std::span<std::uint8_t> out) {
  Secrets s;
  // The HMAC key: a password longer than a block is hashed first.
  if (password.size() > block_size)
    SHA1(password.data(), password.size(), s.pad.data());
  else
    std::copy(password.begin(), password.end(), s.pad.begin());
  for (std::uint8_t& b : s.pad) b ^= 0x36;
  SHA1_Init(&s.inner);
  SHA1_Update(&s.inner, s.pad.data(), block_size);
  for (std::uint8_t& b : s.pad) b ^= 0x36 ^ 0x5C;
  SHA1_Init(&s.outer);
  SHA1_Update(&s.outer, s.pad.data(), block_size);

  s.message[digest_size] = 0x80;
  store_be32(s.message.data() + block_size - 4, (block_size + digest_size) * 8);  // the length in bits

  std::uint8_t block_number[4];
  for (std::uint32_t block = 1; !out.empty(); ++block) {
    // U1 = HMAC(salt || block number), through the general update for the salt's any length.
    store_be32(block_number, block);
    s.work = s.inner;
    SHA1_Update(&s.work, salt.data(), salt.size());
    SHA1_Update(&s.work, block_number, sizeof block_number);
    SHA1_Final(s.u.data(), &s.work);
    s.work = s.outer;
    SHA1_Update(&s.work, s.u.data(), digest_size);
    SHA1_Final(s.u.data(), &s.work);
    s.sum = s.u;
    // U2 .. Un: each HMAC is one block function call per pad over the padded 20-byte message.
    for (unsigned round = 1; round < rounds; ++round) {
      std::copy(s.u.begin(), s.u.end(), s.message.begin());
      s.work = s.inner;
      SHA1_Transform(&s.work, s.message.data());
      store_state(s.message.data(), s.work);
      s.work = s.outer;
      SHA1_Transform(&s.work, s.message.data());
      store_state(s.u.data(), s.work);
      for (std::size_t i = 0; i < digest_size; ++i) s.sum[i] ^= s.u[i];
    }
    const std::size_t n = std::min(out.size(), digest_size);
    std::copy_n(s.sum.begin(), n, out.begin());
    out = out.subspan(n);
  }
}

}  // namespace brosk
