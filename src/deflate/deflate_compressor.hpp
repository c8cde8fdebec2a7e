// Raw DEFLATE (no zlib header or trailer) of one piece of a stream, with the tail of the previous piece
// as preset dictionary, so that the pieces of one file, compressed apart, join into one stream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/result.hpp"
#include "deflate/chunk_buffer.hpp"

namespace brosk {

inline constexpr int deflate_chunk_level = 9;
inline constexpr int deflate_sample_level = 1;

// One compressor at a fixed level, reset before every piece: the same bytes as a new compressor for
// each piece, without its set-up cost. Move-only; used by one thread at a time.
class DeflateCompressor {
 public:
  // An Other error carrying the library's message when the compressor cannot be set up.
  static IoResult<DeflateCompressor> create(int level);
  DeflateCompressor(DeflateCompressor&&) noexcept;
  DeflateCompressor& operator=(DeflateCompressor&&) noexcept;
  ~DeflateCompressor();

  // Compresses `data` as the next piece of a stream: with `dictionary` (empty: none) as preset
  // dictionary, ended by a sync flush, or, when `last`, by the end of the stream. The output starts
  // with room for data that does not shrink (len + len/64 + 256) and grows by 64 KiB when needed.
  // An Other error with the compressor's message on failure.
  IoResult<ChunkBuffer> compress(std::span<const std::uint8_t> data, std::span<const std::uint8_t> dictionary,
                                 bool last);

 private:
  struct Stream;
  explicit DeflateCompressor(std::unique_ptr<Stream> stream);
  std::unique_ptr<Stream> stream_;
};

// The same with a compressor of its own at `level`.
IoResult<ChunkBuffer> compress_chunk(std::span<const std::uint8_t> data, std::span<const std::uint8_t> dictionary,
                                     bool last, int level);

}  // namespace brosk
