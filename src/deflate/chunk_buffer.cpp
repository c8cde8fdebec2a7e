/*
 * Reallocates and copies byte buffers, and computes CRC-32 values that can be joined without
 * rereading the data.
 */
#include "deflate/chunk_buffer.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace brosk {

void ChunkBuffer::grow(std::size_t extra) {
  auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_ + extra);
  // Copies only the bytes in use; the rest stays uninitialised. Pointers and spans taken earlier
  // dangle after the swap below.
  std::copy_n(bytes_.get(), size_, bigger.get());
  bytes_ = std::move(bigger);
  capacity_ += extra;
}

ChunkBuffer ChunkBuffer::copy_of(std::span<const std::uint8_t> bytes) {
  ChunkBuffer copy(bytes.size());
  std::copy(bytes.begin(), bytes.end(), copy.data());
  copy.set_size(bytes.size());
  return copy;
}

CrcState CrcState::of(std::span<const std::uint8_t> bytes) {
  CrcState state{bytes.size(), 0};
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most 4 GiB per call.
  constexpr std::size_t step = std::numeric_limits<uInt>::max() & ~std::size_t{0xFFFF};
  // A 5 GiB run takes two calls, of 4294901760 and 1073807360 bytes; an empty run takes none and
  // keeps CRC 0.
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    const std::size_t n = std::min(step, bytes.size() - at);
    crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
  }
  state.crc = static_cast<std::uint32_t>(crc);
  return state;
}

void CrcState::append(const CrcState& next) {
  crc = static_cast<std::uint32_t>(crc32_combine(crc, next.crc, static_cast<z_off_t>(next.length)));
  length += next.length;
}

}  // namespace brosk
