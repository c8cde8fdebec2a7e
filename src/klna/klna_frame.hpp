// One frame slot of a .klna container: the buffer that a frame is read into, processed in place and
// written from, with its tag, index, last flag and the outcome of its job; and the error of a frame job
// that cannot run or whose tag does not match.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "core/wipe.hpp"
#include "klna/klna_error.hpp"

namespace brosk {

inline constexpr std::size_t klna_frame_plain_bytes = 1048576;   // every frame but the last
inline constexpr std::size_t klna_frame_buffer_bytes = 1048608;  // the largest last frame, padding included
inline constexpr std::size_t klna_tag_bytes = 32;

// A slot belongs to one thread at a time and moves between threads as a KlnaFramePtr. Its data buffer
// is allocated once at full capacity and wiped whenever it shrinks and when the slot is destroyed
// (destroying a slot is releasing it), so plaintext never reaches freed memory.
struct KlnaFrame {
  std::optional<KlnaError> result;             // the job's error for this frame, if any
  SecureBuffer data;                           // plaintext or ciphertext; capacity klna_frame_buffer_bytes
  std::array<std::uint8_t, klna_tag_bytes> tag{};
  std::uint64_t index = 0;                     // position in the container, 0-based
  std::exception_ptr failure;                  // an exception the job raised on a worker
  std::uint8_t last = 0;                       // 1 for the last frame

  KlnaFrame();
  ~KlnaFrame();
  KlnaFrame(const KlnaFrame&) = delete;
  KlnaFrame& operator=(const KlnaFrame&) = delete;

  // Length 0 (the old bytes wiped), no result, no failure; the capacity stays.
  void empty();
};

using KlnaFramePtr = std::unique_ptr<KlnaFrame>;

// A new empty slot with its full-size buffer.
KlnaFramePtr make_klna_frame();

// Frame slots that exist in the process now, and the most that existed at once since the last reset.
// For measurements and tests; safe for concurrent use.
std::size_t klna_frame_buffers_live();
std::size_t klna_frame_buffers_peak();
void reset_klna_frame_buffers_peak();

// Why a frame job failed.
enum class FrameJobFailure : std::uint8_t {
  EmptyInput = 0,   // associated data and ciphertext both empty
  TooLong = 1,      // one of them 2^61 bytes or longer
  TagMismatch = 2,  // the stored tag differs from the computed one
};

// TagMismatch gives AuthFailed; the two length failures give Damaged "invalid frame length", in the
// interface language of the moment. Safe for concurrent use.
KlnaError frame_job_error(FrameJobFailure failure);

}  // namespace brosk
