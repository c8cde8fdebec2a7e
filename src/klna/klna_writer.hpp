// The .klna writer: a plaintext byte stream (in this system always a ZIP stream) encrypted into a .klna
// container on a ZipOutput, frame by frame through the frame pool. The header is written at the start;
// each full 1 MiB frame is held back until more plaintext arrives or the writer is finished, since only
// then is it known whether it is the last one. Frames reach the output strictly in order, so the
// container's bytes depend only on password, salt, cost and content, not on the number of processors.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/io.hpp"
#include "klna/klna_format.hpp"
#include "volumes/zip_output.hpp"

namespace brosk {

// Where the header's salt comes from: the system's random source, or a fixed one in tests.
using KlnaSaltSource = std::function<IoResult<std::array<std::uint8_t, klna_salt_bytes>>()>;

class KlnaPool;
struct KlnaFrame;

// Owns its output until finished. As a Writer it is the ZIP writer's sink: write() takes all bytes or
// fails (write_klna_plaintext). Dropping it abandons the container: the output is closed with what was
// written, the plaintext of the frame being filled is wiped, the pool is shut down. Move-only; one
// thread.
class KlnaWriter final : public Writer {
 public:
  KlnaWriter(KlnaWriter&&) noexcept;
  KlnaWriter& operator=(KlnaWriter&&) noexcept;
  ~KlnaWriter() override;

  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  // Plaintext bytes taken so far.
  std::uint64_t plaintext_bytes() const;
  // Frames submitted so far (the one being filled not counted).
  std::uint64_t frames_submitted() const;

 private:
  struct State;
  explicit KlnaWriter(std::unique_ptr<State> state);
  friend KlnaResult<KlnaWriter> start_klna_writer(ZipOutput, std::span<const std::uint8_t>, const KdfParams&,
                                                  const KlnaSaltSource&);
  friend KlnaResult<ZipOutput> finish_klna_writer(KlnaWriter);
  friend IoResult<void> write_klna_plaintext(KlnaWriter&, std::span<const std::uint8_t>);
  std::unique_ptr<State> state_;
};

// Draws the salt (a failing source is Rng with its text), derives the key with Argon2id at `params`
// (Kdf on failure; the raw key is wiped at once), writes the 38-byte header (Io on failure) and prepares
// the pool. On failure the output has been dropped (closed, files left in place). Not cancellable.
KlnaResult<KlnaWriter> start_klna_writer(ZipOutput output, std::span<const std::uint8_t> password,
                                         const KdfParams& params, const KlnaSaltSource& salts);

// Encrypts `bytes` as the next plaintext: all taken, or the output's I/O error unchanged (another
// writer error as an Other error with its text).
IoResult<void> write_klna_plaintext(KlnaWriter& writer, std::span<const std::uint8_t> bytes);

// Makes the frame being filled the last one (an empty stream too), writes it and every frame still in
// flight, shuts the pool down and hands the output back for finishing. On failure the output has been
// dropped and the error returned.
KlnaResult<ZipOutput> finish_klna_writer(KlnaWriter writer);

}  // namespace brosk
