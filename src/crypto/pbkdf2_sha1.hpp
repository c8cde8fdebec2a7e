// PBKDF2 with HMAC-SHA1, the key derivation of every encrypted ZIP entry. An archive of many small files
// derives once per file, so the rounds run on the hash's block function with the two HMAC pads hashed
// once, instead of through a general HMAC that copies its contexts on every round; on processors with
// SHA-1 instructions the chains of the output blocks run side by side in registers.
#pragma once

#include <cstdint>
#include <span>

namespace brosk {

// Fills `out` (any length) with PBKDF2-HMAC-SHA1 of `password` and `salt` at `rounds` iterations (at
// least 1). Cannot fail; every intermediate value is wiped before it returns. Safe for concurrent use.
void pbkdf2_hmac_sha1(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt, unsigned rounds,
                      std::span<std::uint8_t> out);
// The same through the library's block function alone, whatever the processor offers (tests hold the
// two paths to the same results).
void pbkdf2_hmac_sha1_portable(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                               unsigned rounds, std::span<std::uint8_t> out);

}  // namespace brosk
