// Raw DEFLATE decoding behind one small interface, so that the extraction hot paths can use the fastest
// decoder available while zlib stays the reference; and the ZIP CRC-32 with the same choice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/result.hpp"

namespace brosk {

enum class InflateBackend : std::uint8_t {
  Zlib,  // the reference decoder
  Isal,  // ISA-L's igzip decoder: the same output, several times faster on large streams
};

// What one decoding step did.
struct InflateStep {
  std::size_t consumed = 0;  // input bytes taken in this step
  std::size_t produced = 0;  // output bytes written in this step
  bool finished = false;     // the end of the DEFLATE stream was decoded
  // With finished: bytes taken in this or earlier steps that lie past the stream's end (a decoder that
  // reads ahead gives them back here); the stream itself is the sum of consumed less this.
  std::size_t overread = 0;
};

// One raw DEFLATE stream (no zlib or gzip wrapper) at a time. Not safe for concurrent use; one per thread.
class Inflater {
 public:
  virtual ~Inflater() = default;
  // Forgets the current stream and starts a new one.
  virtual void reset() = 0;
  // Decodes from `in` into `out` without a flush request. A step that neither takes nor gives anything
  // means the decoder needs more input (or more room). Damaged data fails with InvalidData.
  // After finished, further calls give nothing until reset().
  virtual IoResult<InflateStep> inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) = 0;
};

// A decoder of the given kind.
std::unique_ptr<Inflater> make_inflater(InflateBackend backend);
// The backend the extraction uses unless told otherwise.
InflateBackend default_inflate_backend();
// "zlib" or "isal".
const char* inflate_backend_name(InflateBackend backend);

// The ZIP (gzip) CRC-32 of data, continuing from crc (0 to start). Safe for concurrent use.
std::uint32_t zip_crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace brosk
