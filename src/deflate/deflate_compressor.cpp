/*
 * Wraps a zlib stream that yields raw DEFLATE pieces. The stream is set up once and reset before
 * every piece after the first; each piece then takes its optional dictionary and runs through one
 * loop that widens the output until zlib has nothing left to write.
 */
#include "deflate/deflate_compressor.hpp"

#include <zlib.h>

#include <limits>
#include <string>

namespace brosk {

namespace {

// A negative value makes zlib leave out header and trailer; 15 is a 32 KiB window, enough to reach
// back over a whole dictionary.
constexpr int raw_window_bits = -15;
constexpr int memory_level = 8;
constexpr std::size_t growth_step = 65536;

IoError zlib_error(const z_stream& z, int code, const char* what) {
  std::string text = std::string(what) + ": ";
  text += z.msg ? z.msg : zError(code);
  return IoError(IoErrorKind::Other, std::move(text));
}

}  // namespace

// Kept on the heap because zlib's state points back to its z_stream: moving the compressor moves
// only the pointer. Zeroed fields select zlib's default allocators.
struct DeflateCompressor::Stream {
  z_stream z{};
  bool fresh = true;
  ~Stream() { deflateEnd(&z); }
};

DeflateCompressor::DeflateCompressor(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
DeflateCompressor::DeflateCompressor(DeflateCompressor&&) noexcept = default;
DeflateCompressor& DeflateCompressor::operator=(DeflateCompressor&&) noexcept = default;
DeflateCompressor::~DeflateCompressor() = default;

IoResult<DeflateCompressor> DeflateCompressor::create(int level) {
  auto stream = std::make_unique<Stream>();
  const int code = deflateInit2(&stream->z, level, Z_DEFLATED, raw_window_bits, memory_level, Z_DEFAULT_STRATEGY);
  if (code != Z_OK) {
    return std::unexpected(zlib_error(stream->z, code, "deflateInit2"));
  }
  return DeflateCompressor(std::move(stream));
}

IoResult<ChunkBuffer> DeflateCompressor::compress(std::span<const std::uint8_t> data,
                                                  std::span<const std::uint8_t> dictionary, bool last) {
  z_stream& z = stream_->z;
  // A reset keeps the level and the allocations but drops the previous piece's history, also after
  // a piece that failed.
  if (!stream_->fresh) {
    if (const int code = deflateReset(&z); code != Z_OK) return std::unexpected(zlib_error(z, code, "deflateReset"));
  }
  stream_->fresh = false;
  // Set after the reset, which would discard it, and before the first deflate call, so that the
  // data can refer back to it.
  if (!dictionary.empty()) {
    const int code = deflateSetDictionary(&z, dictionary.data(), static_cast<uInt>(dictionary.size()));
    if (code != Z_OK) return std::unexpected(zlib_error(z, code, "deflateSetDictionary"));
  }
  // A full 1 MiB chunk gets 1048576 + 16384 + 256 = 1065216 bytes; an empty one still gets 256 for
  // the closing block.
  ChunkBuffer out(data.size() + data.size() / 64 + 256);
  // Chunks are at most 1 MiB; a single call takes them whole.
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  for (;;) {
    auto room = out.free_space();
    z.next_out = room.data();
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(room.size(), std::numeric_limits<uInt>::max()));
    const uInt offered = z.avail_out;
    const int code = deflate(&z, flush);
    out.set_size(out.size() + (offered - z.avail_out));
    if (code == Z_STREAM_END) break;
    // Z_BUF_ERROR only means that no progress was possible, so the loop goes on with more room.
    if (code != Z_OK && code != Z_BUF_ERROR) return std::unexpected(zlib_error(z, code, "deflate"));
    // A sync flush is complete once the input is used up and the output did not fill.
    if (!last && z.avail_in == 0 && z.avail_out > 0) break;
    // Less than 64 KiB free is widened, so the next call never starts with a full buffer.
    if (out.capacity() - out.size() <= growth_step - 1) out.grow(growth_step);
  }
  return out;
}

IoResult<ChunkBuffer> compress_chunk(std::span<const std::uint8_t> data, std::span<const std::uint8_t> dictionary,
                                     bool last, int level) {
  auto compressor = DeflateCompressor::create(level);
  if (!compressor) return std::unexpected(std::move(compressor).error());
  return compressor->compress(data, dictionary, last);
}

}  // namespace brosk
