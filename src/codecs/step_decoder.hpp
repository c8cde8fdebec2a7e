// The one shape of every library-backed decoder: a step that takes some compressed bytes and gives some
// decoded ones. The readers of src/codecs drive it over a source (step_reader.hpp); the ZIP worker
// pool drives an inflater directly over compressed bytes it holds in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace brosk {

// What one step did.
struct DecodeStep {
  std::size_t consumed = 0;  // input bytes taken in this step
  std::size_t produced = 0;  // output bytes written in this step
  bool finished = false;     // the end of the stream (or of a member or frame) was decoded
  // With finished: bytes taken in this or earlier steps that lie past the end (a decoder that reads
  // ahead gives them back here); the stream itself is the sum of consumed less this.
  std::size_t overread = 0;
};

// One compressed stream at a time. Not safe for concurrent use; one per thread.
class StepDecoder {
 public:
  virtual ~StepDecoder() = default;
  // Forgets the current stream and starts a new one (the next member of a multi-member file, or the
  // next entry). An Other error when the library cannot start again.
  virtual IoResult<void> reset() = 0;
  // Decodes from `in` into `out` (not empty). `input_ends`: nothing follows `in`, so the decoder may
  // tell a complete stream from a cut one. A step that neither takes nor gives anything needs more input
  // (or, when the input ends, means the data ended early). Damaged data: InvalidData with the decoder's
  // own text; unsupported settings: Unsupported. After finished, further steps give nothing until reset.
  virtual IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                      bool input_ends) = 0;
};

}  // namespace brosk
