// The owned byte buffers that carry a chunk through the pipeline, and the CRC-32 state that travels
// with each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace brosk {

// A byte buffer of fixed capacity whose bytes are not zero-filled when it is made: every chunk is
// filled by a read or by the compressor, and a small file must not pay for clearing a whole 1 MiB.
// Move-only; not safe for concurrent use.
class ChunkBuffer {
 public:
  ChunkBuffer() = default;
  explicit ChunkBuffer(std::size_t capacity)
      : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity) {}

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  // The first size() bytes.
  std::span<const std::uint8_t> bytes() const { return {bytes_.get(), size_}; }
  // The bytes from size() up to the capacity.
  std::span<std::uint8_t> free_space() { return {bytes_.get() + size_, capacity_ - size_}; }
  // Sets how many of the first bytes are in use (at most the capacity).
  void set_size(std::size_t size) { size_ = size; }
  // Adds `extra` bytes of capacity, keeping the bytes in use.
  void grow(std::size_t extra);
  // A buffer holding a copy of `bytes`, with exactly that capacity.
  static ChunkBuffer copy_of(std::span<const std::uint8_t> bytes);

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// The CRC-32 (ZIP polynomial) of a run of bytes together with their count, in the form that lets the
// CRCs of consecutive pieces be joined without seeing the bytes again.
struct CrcState {
  std::uint64_t length = 0;
  std::uint32_t crc = 0;

  static CrcState of(std::span<const std::uint8_t> bytes);
  // The state of this run followed by `next`.
  void append(const CrcState& next);

  bool operator==(const CrcState&) const = default;
};

}  // namespace brosk
