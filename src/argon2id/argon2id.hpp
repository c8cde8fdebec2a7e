// Argon2id (version 0x13) key derivation: the 32-byte key of a .klna container from its password.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "argon2id/blake2b.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// The cost of one derivation, as a container header gives it (the lanes byte widened).
struct Argon2idParams {
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
  std::uint32_t lanes = 0;
};

// Costs refused before any memory is taken, so that a crafted header cannot exhaust the machine.
inline constexpr std::uint32_t argon2id_max_passes = 64;
inline constexpr std::uint32_t argon2id_max_memory_kib = 4u * 1024 * 1024;  // 4 GiB; also at most half of RAM
// The .klna writer's default memory: a cost at or below it is never refused for the size of the machine,
// so that every container the program writes opens again.
inline constexpr std::uint32_t argon2id_always_allowed_memory_kib = 262144;

enum class Argon2idError : std::uint8_t {
  InvalidLanes,     // lanes outside 1..0xFFFFFF
  NoPasses,         // passes 0
  TooLittleMemory,  // memory below 8 KiB per lane
  TooManyPasses,    // passes above argon2id_max_passes
  TooMuchMemory,    // memory above argon2id_max_memory_kib, or above both half the physical memory and
                    // argon2id_always_allowed_memory_kib
  OutOfMemory,      // the block array could not be obtained
  Cancelled,        // the job's cancel flag was set before or during the derivation
};

// The fixed message of an error (the same text in every interface language); callers wrap it as
// the Kdf variant of KlnaError. Cancelled has none: callers report it as the cancellation error.
const char* argon2id_error_text(Argon2idError error);

using Argon2idResult = std::expected<void, Argon2idError>;

// Derives 32 bytes from the password and the 16-byte salt with no secret and no associated data.
// The parameters are checked in order (lanes, passes, memory per lane, then the bounds) before
// anything is allocated; on failure `out` is left untouched. The block array is wiped before it is
// freed. Blocks the calling thread until done (lanes run on their own threads, joined before return).
// With a progress, its cancel flag is tested before the array is taken and every few thousand blocks
// of every segment (a few milliseconds of work even at the largest cost): once set, the derivation
// ends with Cancelled. Thread-safe: calls share no state.
Argon2idResult argon2id_derive(const Argon2idParams& params, ByteView password, std::span<const std::uint8_t, 16> salt,
                               std::span<std::uint8_t, 32> out, const JobProgress* progress = nullptr);

// The same with a secret value and associated data; only the known-answer tests need them.
Argon2idResult argon2id_derive_core(const Argon2idParams& params, ByteView password,
                                    std::span<const std::uint8_t, 16> salt, ByteView secret,
                                    ByteView associated_data, std::span<std::uint8_t, 32> out,
                                    const JobProgress* progress = nullptr);

}  // namespace brosk
