#include "crypto/pbkdf2_sha1.hpp"

// OpenSSL 3 offers SHA-1's block function only through its deprecated low-level interface; the general
// interface costs a context copy and a finish per hash, four times the hashing itself here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <cpuid.h>
#include <immintrin.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <utility>

#include "core/wipe.hpp"

namespace brosk {

namespace {

constexpr std::size_t block_size = 64;
constexpr std::size_t digest_size = 20;
// Output blocks derived side by side: their chains are independent, so the processor overlaps them.
constexpr std::size_t lanes = 4;
// The bit length of a 20-byte message after one pad block.
constexpr std::uint32_t message_bits = (block_size + digest_size) * 8;

using Words = std::array<std::uint32_t, 5>;  // a SHA-1 state or digest, h0 .. h4

void store_be32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t load_be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

Words state_of(const SHA_CTX& ctx) { return {ctx.h0, ctx.h1, ctx.h2, ctx.h3, ctx.h4}; }

// Wipes every secret of one derivation when it goes, on every path.
struct Secrets {
  std::array<std::uint8_t, block_size> pad{};
  SHA_CTX inner{};
  SHA_CTX outer{};
  SHA_CTX work{};
  std::array<std::uint8_t, block_size> message{};
  std::array<std::uint8_t, digest_size> first{};
  std::array<Words, lanes> u{};
  std::array<Words, lanes> sum{};
  ~Secrets() { secure_wipe(this, sizeof *this); }
};

// Rounds 2 .. n of `count` chains through the library's block function: u = HMAC(u), sum ^= u.
void iterate_portable(Secrets& s, std::size_t count, unsigned rounds) {
  // The 20-byte message padded as the hash's last block.
  s.message.fill(0);
  s.message[digest_size] = 0x80;
  store_be32(s.message.data() + block_size - 4, message_bits);
  for (std::size_t lane = 0; lane < count; ++lane) {
    Words& u = s.u[lane];
    for (unsigned round = 1; round < rounds; ++round) {
      for (std::size_t i = 0; i < 5; ++i) store_be32(s.message.data() + 4 * i, u[i]);
      s.work = s.inner;
      SHA1_Transform(&s.work, s.message.data());
      for (std::size_t i = 0; i < 5; ++i) store_be32(s.message.data() + 4 * i, state_of(s.work)[i]);
      s.work = s.outer;
      SHA1_Transform(&s.work, s.message.data());
      u = state_of(s.work);
      for (std::size_t i = 0; i < 5; ++i) s.sum[lane][i] ^= u[i];
    }
  }
}

// The same with the processor's SHA-1 instructions. A state is two registers: a, b, c, d from the top
// word down, and e in the top word; a message block is four registers of four words, first word on top.
// The whole chain stays in registers: a digest is already the first words of the next message.
#define BROSK_SHA_TARGET __attribute__((target("sha,sse4.1")))

template <int G>
BROSK_SHA_TARGET inline void sha_group(__m128i (&w)[lanes][4], __m128i (&abcd)[lanes], __m128i (&prev)[lanes],
                                       std::size_t count) {
  for (std::size_t l = 0; l < count; ++l) {
    __m128i (&m)[4] = w[l];
    if constexpr (G >= 4)
      m[G % 4] = _mm_sha1msg2_epu32(
          _mm_xor_si128(_mm_sha1msg1_epu32(m[G % 4], m[(G + 1) % 4]), m[(G + 2) % 4]), m[(G + 3) % 4]);
    const __m128i e = _mm_sha1nexte_epu32(prev[l], m[G % 4]);
    prev[l] = abcd[l];
    abcd[l] = _mm_sha1rnds4_epu32(abcd[l], e, G / 5);
  }
}

template <int... G>
BROSK_SHA_TARGET inline void sha_groups(std::integer_sequence<int, G...>, __m128i (&w)[lanes][4],
                                        __m128i (&abcd)[lanes], __m128i (&prev)[lanes], std::size_t count) {
  (sha_group<G + 1>(w, abcd, prev, count), ...);
}

// One block function call on each of `count` lanes: (abcd, e) from `from`, message (m_abcd, m_e | padding).
BROSK_SHA_TARGET inline void sha_compress(const __m128i from_abcd, const __m128i from_e, __m128i (&m_abcd)[lanes],
                                          __m128i (&m_e)[lanes], std::size_t count) {
  const __m128i padding = _mm_set_epi32(0, static_cast<int>(0x80000000u), 0, 0);
  const __m128i length = _mm_set_epi32(0, 0, 0, static_cast<int>(message_bits));
  __m128i w[lanes][4];
  __m128i abcd[lanes];
  __m128i prev[lanes];
  for (std::size_t l = 0; l < count; ++l) {
    w[l][0] = m_abcd[l];
    w[l][1] = _mm_or_si128(m_e[l], padding);
    w[l][2] = _mm_setzero_si128();
    w[l][3] = length;
    prev[l] = from_abcd;
    abcd[l] = _mm_sha1rnds4_epu32(from_abcd, _mm_add_epi32(from_e, w[l][0]), 0);
  }
  sha_groups(std::make_integer_sequence<int, 19>{}, w, abcd, prev, count);
  for (std::size_t l = 0; l < count; ++l) {
    m_e[l] = _mm_sha1nexte_epu32(prev[l], from_e);
    m_abcd[l] = _mm_add_epi32(abcd[l], from_abcd);
  }
}

BROSK_SHA_TARGET void iterate_sha_instructions(Secrets& s, std::size_t count, unsigned rounds) {
  auto abcd_of = [](const Words& h) {
    return _mm_set_epi32(static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[2]),
                         static_cast<int>(h[3]));
  };
  auto e_of = [](const Words& h) { return _mm_set_epi32(static_cast<int>(h[4]), 0, 0, 0); };
  const Words inner = state_of(s.inner), outer = state_of(s.outer);
  const __m128i inner_abcd = abcd_of(inner), inner_e = e_of(inner);
  const __m128i outer_abcd = abcd_of(outer), outer_e = e_of(outer);
  __m128i u_abcd[lanes], u_e[lanes], sum_abcd[lanes], sum_e[lanes];
  for (std::size_t l = 0; l < count; ++l) {
    u_abcd[l] = sum_abcd[l] = abcd_of(s.u[l]);
    u_e[l] = sum_e[l] = e_of(s.u[l]);
  }
  for (unsigned round = 1; round < rounds; ++round) {
    sha_compress(inner_abcd, inner_e, u_abcd, u_e, count);
    sha_compress(outer_abcd, outer_e, u_abcd, u_e, count);
    for (std::size_t l = 0; l < count; ++l) {
      sum_abcd[l] = _mm_xor_si128(sum_abcd[l], u_abcd[l]);
      sum_e[l] = _mm_xor_si128(sum_e[l], u_e[l]);
    }
  }
  for (std::size_t l = 0; l < count; ++l) {
    alignas(16) std::uint32_t words[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(words), sum_abcd[l]);
    _mm_store_si128(reinterpret_cast<__m128i*>(words + 4), sum_e[l]);
    s.sum[l] = {words[3], words[2], words[1], words[0], words[7]};
    secure_wipe(words, sizeof words);
    u_abcd[l] = u_e[l] = sum_abcd[l] = sum_e[l] = _mm_setzero_si128();
  }
}

bool processor_has_sha_instructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0 || (c & bit_SSE4_1) == 0) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_SHA) != 0;
}

void derive(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned rounds,
            std::span<std::uint8_t> out, bool sha_instructions) {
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

  std::uint8_t block_number[4];
  for (std::uint32_t block = 1; !out.empty();) {
    // U1 of each lane's block = HMAC(salt || block number), through the general update for any salt.
    std::size_t count = 0;
    for (; count < lanes && count * digest_size < out.size(); ++count, ++block) {
      store_be32(block_number, block);
      s.work = s.inner;
      SHA1_Update(&s.work, salt.data(), salt.size());
      SHA1_Update(&s.work, block_number, sizeof block_number);
      SHA1_Final(s.first.data(), &s.work);
      s.work = s.outer;
      SHA1_Update(&s.work, s.first.data(), digest_size);
      SHA1_Final(s.first.data(), &s.work);
      for (std::size_t i = 0; i < 5; ++i) s.u[count][i] = load_be32(s.first.data() + 4 * i);
      s.sum[count] = s.u[count];
    }
    if (sha_instructions)
      iterate_sha_instructions(s, count, rounds);
    else
      iterate_portable(s, count, rounds);
    for (std::size_t lane = 0; lane < count; ++lane) {
      std::uint8_t bytes[digest_size];
      for (std::size_t i = 0; i < 5; ++i) store_be32(bytes + 4 * i, s.sum[lane][i]);
      const std::size_t n = std::min(out.size(), digest_size);
      std::copy_n(bytes, n, out.begin());
      secure_wipe(bytes, sizeof bytes);
      out = out.subspan(n);
    }
  }
}

}  // namespace

void pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned rounds,
                      std::span<std::uint8_t> out) {
  static const bool sha_instructions = processor_has_sha_instructions();
  derive(password, salt, rounds, out, sha_instructions);
}

void pbkdf2_hmac_sha1_portable(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                               unsigned rounds, std::span<std::uint8_t> out) {
  derive(password, salt, rounds, out, false);
}

}  // namespace brosk
