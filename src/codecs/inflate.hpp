// Raw DEFLATE decoding with a choice of library, so that the extraction hot paths can use the fastest
// decoder available while zlib stays the reference; the gzip member decoder; and the ZIP (gzip) CRC-32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/step_decoder.hpp"

namespace brosk {

enum class InflateBackend : std::uint8_t {
  Zlib,  // the reference decoder
  Isal,  // ISA-L's igzip decoder: the same output, several times faster on large streams
};

// A decoder of one raw DEFLATE stream (no zlib or gzip wrapper) at a time; `input_ends` is not needed
// and ignored. Damaged data fail with InvalidData. Creation throws std::bad_alloc when the library
// cannot start, as an allocation would.
std::unique_ptr<StepDecoder> make_inflater(InflateBackend backend);
// The backend the extraction uses unless told otherwise.
InflateBackend default_inflate_backend();
// "zlib" or "isal".
const char* inflate_backend_name(InflateBackend backend);

// One gzip member at a time (header, DEFLATE data, CRC-32 and size trailer checked) through the given
// library; the same bytes and the same verdicts from both, the texts of damage in their own words.
std::unique_ptr<StepDecoder> make_gzip_member_decoder(InflateBackend backend = default_inflate_backend());

// The ZIP (gzip) CRC-32 of data, continuing from crc (0 to start). Safe for concurrent use.
std::uint32_t zip_crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace brosk
