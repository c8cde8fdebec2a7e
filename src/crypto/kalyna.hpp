// Kalyna-256 (DSTU 7624:2014, 256-bit block and 256-bit key, 14 rounds): the expanded key and the
// encryption of one block. Only the forward direction exists: counter mode and the tag need nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brosk {

inline constexpr std::size_t kalyna_block_bytes = 32;
inline constexpr std::size_t kalyna_key_bytes = 32;
using KalynaBlock = std::array<std::uint8_t, kalyna_block_bytes>;

// The expanded key: round keys rk0..rk14 in slots 0..14, slots 15..18 always zero; each slot is four
// little-endian 64-bit words. Written once by kalyna_expand_key, then only read, so one key may be shared
// by any number of threads. Not copyable or movable, so that no unwiped copy exists: the destructor wipes
// the whole record (drop_kalyna_key). Share it as std::shared_ptr<const KalynaKey>.
struct KalynaKey {
  static constexpr std::size_t slots = 19;
  static constexpr std::size_t round_key_count = 15;
  std::uint64_t round_keys[slots][4] = {};

  KalynaKey() = default;
  ~KalynaKey();
  KalynaKey(const KalynaKey&) = delete;
  KalynaKey& operator=(const KalynaKey&) = delete;
};

// Expands a 32-byte key into `out` (storage the caller provides). Cannot fail. The caller wipes its copy
// of the raw key bytes.
void kalyna_expand_key(std::span<const std::uint8_t, kalyna_key_bytes> key, KalynaKey& out);

// Encrypts one block. Cannot fail, keeps no state; safe for concurrent use with one shared key.
KalynaBlock kalyna_encrypt_block(const KalynaKey& key, std::span<const std::uint8_t, kalyna_block_bytes> input);

// The same on a block held as four little-endian 64-bit words (`in` and `out` may be the same array).
void kalyna_encrypt_words(const KalynaKey& key, const std::uint64_t in[4], std::uint64_t out[4]);

// Overwrites all 19 slots with zeros by stores the optimiser keeps. The destructor calls it; callers
// may call it earlier to end a key's use.
void drop_kalyna_key(KalynaKey& key);

}  // namespace brosk
