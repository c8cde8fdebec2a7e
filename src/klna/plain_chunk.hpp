// The plaintext chunks that a .klna decryption hands to its consumer, and the stock of buffers they
// circulate through: a decrypted frame's buffer travels to the consumer as it is, and comes back,
// wiped, to hold a later frame, so a steady stream neither copies nor allocates.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "core/wipe.hpp"

namespace brosk {

// Wiped empty buffers, shared by the thread that fills chunks and the one that drops them. Keeps at
// most `keep` buffers; one given back beyond that is freed. Safe for concurrent use.
class ChunkRecycler {
 public:
  // `capacity` is the room of every buffer that take() makes.
  ChunkRecycler(std::size_t capacity, std::size_t keep);
  ChunkRecycler(const ChunkRecycler&) = delete;
  ChunkRecycler& operator=(const ChunkRecycler&) = delete;

  // An empty buffer with room for `capacity` bytes: a given-back one (its pages already touched), else new.
  SecureBuffer take();
  // Wipes the buffer (on the caller's thread) and keeps it, or frees it when enough are kept.
  void give_back(SecureBuffer buffer);
  // Buffers kept now.
  std::size_t kept() const;

 private:
  mutable std::mutex mutex_;
  std::vector<SecureBuffer> free_;
  std::size_t capacity_;
  std::size_t keep_;
};

// One piece of plaintext, owned by whoever holds it; move-only. Its bytes are wiped when it goes: into
// its recycler's stock when it has one, else back to the heap.
class PlainChunk {
 public:
  PlainChunk() = default;
  explicit PlainChunk(std::size_t size) : bytes_(size) {}  // zero-filled
  PlainChunk(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  PlainChunk(std::initializer_list<std::uint8_t> bytes) : bytes_(std::span(bytes.begin(), bytes.size())) {}
  template <std::contiguous_iterator It>
  PlainChunk(It first, It last) : bytes_(std::span<const std::uint8_t>(std::to_address(first), std::size_t(last - first))) {}
  // Takes the buffer over; it goes back to `home` when the chunk is dropped.
  PlainChunk(SecureBuffer bytes, std::shared_ptr<ChunkRecycler> home)
      : bytes_(std::move(bytes)), home_(std::move(home)) {}
  ~PlainChunk() { release(); }
  PlainChunk(PlainChunk&& other) noexcept = default;
  PlainChunk& operator=(PlainChunk&& other) noexcept {
    if (this != &other) {
      release();
      bytes_ = std::move(other.bytes_);
      home_ = std::move(other.home_);
    }
    return *this;
  }

  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  const std::uint8_t* begin() const { return bytes_.data(); }
  const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }
  std::uint8_t* begin() { return bytes_.data(); }
  std::uint8_t* end() { return bytes_.data() + bytes_.size(); }
  const std::uint8_t& operator[](std::size_t i) const { return bytes_[i]; }
  std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  std::span<const std::uint8_t> span() const { return bytes_.span(); }

 private:
  void release() noexcept;
  SecureBuffer bytes_;
  std::shared_ptr<ChunkRecycler> home_;
};

}  // namespace brosk
