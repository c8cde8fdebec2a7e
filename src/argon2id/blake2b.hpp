// BLAKE2b (unkeyed, variable output length 1..64 bytes) for the Argon2id key derivation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace brosk {

using ByteView = std::span<const std::uint8_t>;

// Chaining value and the 128-bit count of bytes hashed so far (low word first).
struct Blake2bState {
  std::array<std::uint64_t, 8> h{};
  std::array<std::uint64_t, 2> counter{};
};

// The compression F with its 12 rounds over one 128-byte block; `counter` must already include the
// block's bytes. `last` marks the final block. Pure function of its arguments; thread-safe.
void blake2b_compress(Blake2bState& state, const std::uint8_t* block, bool last);

// Incremental unkeyed BLAKE2b: update() in any pieces, then finish() once. The state is wiped on
// finish() and on destruction. Not safe for concurrent use.
class Blake2b {
 public:
  // `out_length` outside 1..64 ends the process with "довжина BLAKE2b 1…64".
  explicit Blake2b(std::size_t out_length);
  ~Blake2b();
  Blake2b(const Blake2b&) = delete;
  Blake2b& operator=(const Blake2b&) = delete;

  void update(ByteView bytes);
  // Writes the digest into `out`, whose size must be the length given at construction.
  void finish(std::span<std::uint8_t> out);

 private:
  Blake2bState state_;
  std::uint8_t buffer_[128];
  std::size_t filled_ = 0;
  std::size_t out_length_;
};

// Writes into `out` the BLAKE2b digest of length out.size() of the parts joined in order. A length
// outside 1..64 is a programming error and ends the process with "довжина BLAKE2b 1…64".
// Thread-safe; the working state is wiped before returning.
void blake2b_hash(std::span<std::uint8_t> out, std::initializer_list<ByteView> parts);

}  // namespace brosk
