#include "core/wipe.hpp"

#include <cstring>
#include <string.h>
#include <utility>

namespace brosk {

void secure_wipe(void* data, std::size_t size) {
  if (data != nullptr && size != 0) explicit_bzero(data, size);
}

SecureBuffer::SecureBuffer(std::size_t size) { resize(size); }

SecureBuffer::SecureBuffer(std::span<const std::uint8_t> bytes) {
  resize(bytes.size());
  if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
}

SecureBuffer::~SecureBuffer() { clear(); }

SecureBuffer::SecureBuffer(SecureBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecureBuffer& SecureBuffer::operator=(SecureBuffer&& other) noexcept {
  if (this != &other) {
    clear();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void SecureBuffer::resize(std::size_t size) {
  if (size <= capacity_) {
    // The room past the size is always zero (new memory is zeroed, and what a shrink leaves is wiped),
    // so growing within it writes nothing: a frame buffer refilled for every frame is not cleared twice.
    if (size < size_) secure_wipe(data_ + size, size_ - size);
    size_ = size;
    return;
  }
  auto* fresh = new std::uint8_t[size]();
  if (size_ != 0) std::memcpy(fresh, data_, size_);
  clear();
  data_ = fresh;
  size_ = size;
  capacity_ = size;
}

void SecureBuffer::clear() {
  if (data_ != nullptr) {
    secure_wipe(data_, capacity_);
    delete[] data_;
  }
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

}  // namespace brosk
