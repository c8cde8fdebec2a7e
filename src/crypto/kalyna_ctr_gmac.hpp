// Kalyna-256 counter mode and the 32-byte authentication tag (GMAC over GF(2^256)) of .klna frames.
#pragma once

#include <cstdint>
#include <span>

#include "crypto/kalyna.hpp"

namespace brosk {

// XORs the keystream over `data` in place; the same call encrypts and decrypts. The first counter block is
// E(key, iv) with 1 added to word 0; each further block adds 1 to word 0 alone, modulo 2^64 (a carry is
// dropped, words 1..3 never change). `iv` is only read. Cannot fail, allocates nothing; safe for
// concurrent use with one shared key. An empty `data` is left untouched.
void kalyna_ctr_xor(const KalynaKey& key, std::span<const std::uint8_t, kalyna_block_bytes> iv,
                    std::span<std::uint8_t> data);

// The keystream part of kalyna_ctr_xor, starting from the encrypted IV given as four words (`start` is
// only read). kalyna_ctr_xor is this after one block encryption; tests reach the word-0 wrap through it.
void kalyna_ctr_keystream_xor(const KalynaKey& key, const std::uint64_t start[4], std::span<std::uint8_t> data);

// The tag over associated data and ciphertext: H = E(key, 0), each part hashed and padded on its own,
// ad_bits and ct_bits (little-endian) XORed into bytes 0..8 and 16..24, then one encryption. The caller
// passes ad_bits = 8 * ad.size() and ct_bits = 8 * ct.size() and has refused parts of 2^61 bytes or more
// and two empty parts (frame_job_error). Cannot fail, allocates nothing; safe for concurrent use.
KalynaBlock kalyna_gmac(const KalynaKey& key, std::span<const std::uint8_t> ad, std::span<const std::uint8_t> ct,
                        std::uint64_t ad_bits, std::uint64_t ct_bits);

// accumulator = (accumulator + X) * h for each 32-byte block X of `data`; a partial last block is the
// remaining bytes, 0x80, then zeros. Empty data leaves the accumulator as it is. Safe for concurrent use on
// different accumulators.
void gf256_hash_update(std::span<std::uint8_t, 32> accumulator, std::span<const std::uint8_t, 32> h,
                       std::span<const std::uint8_t> data);

}  // namespace brosk
