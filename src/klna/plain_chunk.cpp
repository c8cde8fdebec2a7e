#include "klna/plain_chunk.hpp"

#include <utility>

namespace brosk {

ChunkRecycler::ChunkRecycler(std::size_t capacity, std::size_t keep) : capacity_(capacity), keep_(keep) {
  free_.reserve(keep);  // so that giving back never allocates
}

SecureBuffer ChunkRecycler::take() {
  {
    std::lock_guard lock(mutex_);
    if (!free_.empty()) {
      SecureBuffer buffer = std::move(free_.back());
      free_.pop_back();
      return buffer;
    }
  }
  SecureBuffer buffer(capacity_);  // zero-filled, so its pages are touched here and not at the first read
  buffer.resize(0);
  return buffer;
}

void ChunkRecycler::give_back(SecureBuffer buffer) {
  buffer.resize(0);  // wipes the plaintext, keeps the room
  std::unique_lock lock(mutex_);
  if (free_.size() < keep_) {
    free_.push_back(std::move(buffer));
    return;
  }
  lock.unlock();
  // `buffer` goes back to the heap here, wiped, outside the lock
}

std::size_t ChunkRecycler::kept() const {
  std::lock_guard lock(mutex_);
  return free_.size();
}

void PlainChunk::release() noexcept {
  if (home_) {
    // The stock's room is reserved up front and a wipe cannot fail, so this does not throw; should the
    // lock fail, the buffer is simply freed below.
    try {
      home_->give_back(std::move(bytes_));
    } catch (...) {
    }
    home_.reset();
  }
  bytes_.clear();
}

}  // namespace brosk
