// The key of a .klna container: Argon2id over the password and the header's salt and cost, expanded for
// Kalyna-256.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "crypto/kalyna.hpp"
#include "klna/klna_format.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

// Derives and expands the key; the raw derived bytes are wiped before it returns, on every path. A
// failed derivation is Kdf with the derivation's fixed message. With a progress, its cancel flag ends
// the derivation within milliseconds, as Io holding the Cancelled error. Safe for concurrent use.
KlnaResult<std::shared_ptr<const KalynaKey>> derive_klna_key(const KdfParams& kdf,
                                                             std::span<const std::uint8_t, klna_salt_bytes> salt,
                                                             std::span<const std::uint8_t> password,
                                                             const JobProgress* progress = nullptr);

}  // namespace brosk
