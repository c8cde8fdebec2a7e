/*
 * Turns a password, a salt and a cost into a shared expanded Kalyna key, wiping the raw derived
 * bytes after success and failure alike, and keeps a cancelled derivation apart from a failed one.
 */
#include "klna/klna_key.hpp"

#include <array>

#include "argon2id/argon2id.hpp"
#include "core/wipe.hpp"
#include "progress/cancelled.hpp"

namespace brosk {

KlnaResult<std::shared_ptr<const KalynaKey>> derive_klna_key(const KdfParams& kdf,
                                                             std::span<const std::uint8_t, klna_salt_bytes> salt,
                                                             std::span<const std::uint8_t> password,
                                                             const JobProgress* progress) {
  const Argon2idParams params{kdf.memory_kib, kdf.passes, kdf.lanes};
  std::array<std::uint8_t, kalyna_key_bytes> raw{};
  if (auto derived = argon2id_derive(params, password, salt, raw, progress); !derived) {
    secure_wipe(std::span(raw));  // whatever a failed derivation may have left there
    // Cancellation leaves as Io, not Kdf, the same kind that map_read_error gives a cancelled
    // read.
    if (derived.error() == Argon2idError::Cancelled) return std::unexpected(KlnaError::io(cancelled_io_error()));
    return std::unexpected(KlnaError::kdf(argon2id_error_text(derived.error())));
  }
  // Expanded through a non-const pointer, then shared as read-only.
  auto key = std::make_shared<KalynaKey>();
  kalyna_expand_key(raw, *key);
  secure_wipe(std::span(raw));
  return key;
}

}  // namespace brosk
