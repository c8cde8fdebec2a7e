// The building blocks of Argon2: the 1 KiB block, the variable-length hash H' and the compression G.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>

#include "argon2id/blake2b.hpp"

namespace brosk {

// 128 little-endian 64-bit words.
struct alignas(64) Argon2Block {
  std::uint64_t v[128];
};

// H': writes out.size() bytes (any length from 1) of the variable-length hash of the parts joined in
// order, the length itself hashed first as a 32-bit little-endian number. Thread-safe.
void argon2_hprime(std::span<std::uint8_t> out, std::initializer_list<ByteView> parts);

// G: out = P(X xor Y) xor X xor Y, with P the BLAKE2b round with multiplication-hardened additions
// applied to the rows and then the columns. `out` may alias x or y. Thread-safe.
void argon2_compress(const Argon2Block& x, const Argon2Block& y, Argon2Block& out);

// The same with the old content of `out` XORed into the result (passes after the first).
void argon2_compress_xor(const Argon2Block& x, const Argon2Block& y, Argon2Block& out);

// The implementations behind G. `scratch` is two blocks of the caller's working space that are left
// holding intermediate values, for the caller to wipe. Exposed so that the fill can call the chosen
// one directly and tests can compare them.
using Argon2CompressFn = void (*)(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old,
                                  Argon2Block* scratch);
void argon2_compress_portable(const Argon2Block& x, const Argon2Block& y, Argon2Block& out, bool xor_old,
                              Argon2Block* scratch);
// Null when the processor (or the build) lacks AVX2, or AVX-512 respectively.
Argon2CompressFn argon2_compress_avx2_if_supported();
Argon2CompressFn argon2_compress_avx512_if_supported();
// The fastest implementation this processor runs, chosen once.
Argon2CompressFn argon2_compress_impl();

}  // namespace brosk
