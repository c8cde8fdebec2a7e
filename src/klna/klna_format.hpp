// The .klna container on disk: the header, the frames, the associated data and counter block of a
// frame, the padding of the last frame and the reads that every .klna reader uses. All integers are
// little-endian. A container is: 36 fixed header bytes, a 16-bit name length, the name, then frames up to
// and including the one marked last, then nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "crypto/kalyna.hpp"
#include "klna/klna_error.hpp"
#include "klna/klna_frame.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

template <class T>
using KlnaResult = std::expected<T, KlnaError>;

inline constexpr std::size_t klna_fixed_header_bytes = 36;
inline constexpr std::size_t klna_max_name_bytes = 1024;
inline constexpr std::size_t klna_salt_bytes = 16;
// Header bytes, index, flag and 0x80 of the longest name, rounded up to whole blocks.
inline constexpr std::size_t klna_max_frame_ad_bytes = 1088;

// The Argon2id cost stored in a header.
struct KdfParams {
  std::uint32_t memory_kib = 0;
  std::uint32_t passes = 0;
  std::uint8_t lanes = 0;
};
// The cost this system writes.
inline constexpr KdfParams klna_writer_kdf{262144, 3, 1};

struct KlnaHeader {
  std::string name;                       // empty when the header has none
  std::vector<std::uint8_t> header_bytes; // exactly as stored: 38 + name length bytes
  std::array<std::uint8_t, klna_salt_bytes> salt{};
  KdfParams kdf;
  std::uint8_t version = 2;
  std::uint8_t content_type = 1;  // 0: one file stored under `name`; 1: a ZIP stream
};

// An exact read for .klna data: before every underlying read the cancel flag is tested (the Cancelled
// error when set), after it the bytes read are added to the progress. Interrupted reads are retried; the
// data ending first is UnexpectedEof.
IoResult<void> read_exact_cancellable(Reader& reader, std::span<std::uint8_t> buffer, JobProgress& progress);

// UnexpectedEof becomes Damaged "файл обрізано" (that text in every language); anything else, a
// cancellation included, becomes Io with the error unchanged.
KlnaError map_read_error(IoError error);

// Damaged "invalid frame" in the interface language.
KlnaError invalid_frame_error();

// Reads exactly the header and its name, checking each field in the fixed order (signature, version,
// cipher, content type, KDF, KDF parameters, name length, name); the first failure is returned.
KlnaResult<KlnaHeader> read_klna_header(Reader& reader, JobProgress& progress);
// The same checks and messages with plain exact reads: no cancel test, nothing added to any progress.
KlnaResult<KlnaHeader> read_klna_header(Reader& reader);

// The writer's header: version 2, content type 1, Argon2id, Kalyna-256, `params`, `salt`, no name.
KlnaHeader build_klna_header(const KdfParams& params, std::span<const std::uint8_t, klna_salt_bytes> salt);

// Reads one frame into `frame`: its last flag, data (resized to the stored length) and tag. The flag and
// length are checked together once both are read; the caller sets the index. A file that ends where the
// flag is due gives "файл обрізано: the last frame is missing".
KlnaResult<void> read_klna_frame(Reader& reader, KlnaFrame& frame, JobProgress& progress);

// The associated data of frame `index`: the header bytes, the index (8 bytes), the flag, 0x80, then zeros
// to a multiple of 32. build_frame_ad returns a new buffer; write_frame_ad fills `out` without
// allocating and returns the length (header_bytes must be at most 38 + 1024 bytes long).
std::vector<std::uint8_t> build_frame_ad(std::span<const std::uint8_t> header_bytes, std::uint64_t index,
                                         std::uint8_t last);
std::size_t write_frame_ad(std::span<const std::uint8_t> header_bytes, std::uint64_t index, std::uint8_t last,
                           std::span<std::uint8_t, klna_max_frame_ad_bytes> out);

// The counter block of frame `index`: the index in bytes 0..8, then 24 zeros.
KalynaBlock frame_counter_block(std::uint64_t index);

// Appends the padding of a last frame to `data`: 0x80, then zeros up to a multiple of 32 (1 to 32 bytes).
void pad_last_frame(SecureBuffer& data);
// The length of the content of a last frame's plaintext (the bytes before the 0x80 marker), or Damaged
// "damaged padding" when the plaintext is shorter than 32 bytes or its last non-zero byte is not 0x80
// within the final 32 bytes.
KlnaResult<std::size_t> last_frame_content_length(std::span<const std::uint8_t> plaintext);

}  // namespace brosk
