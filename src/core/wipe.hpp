// Wiping key material with stores the optimiser keeps, and a buffer that wipes itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace brosk {

// Overwrites the bytes with zeros; never removed by the optimiser.
void secure_wipe(void* data, std::size_t size);

template <class T, std::size_t N>
void secure_wipe(std::span<T, N> data) {
  secure_wipe(data.data(), data.size_bytes());
}

// An owning, move-only byte buffer whose contents are wiped whenever it releases or replaces its memory.
// Not safe for concurrent use.
class SecureBuffer {
 public:
  SecureBuffer() = default;
  explicit SecureBuffer(std::size_t size);  // zero-filled
  SecureBuffer(std::span<const std::uint8_t> bytes);
  ~SecureBuffer();
  SecureBuffer(SecureBuffer&& other) noexcept;
  SecureBuffer& operator=(SecureBuffer&& other) noexcept;
  SecureBuffer(const SecureBuffer&) = delete;
  SecureBuffer& operator=(const SecureBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<std::uint8_t> span() { return {data_, size_}; }
  std::span<const std::uint8_t> span() const { return {data_, size_}; }
  std::uint8_t& operator[](std::size_t i) { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

  // Changes the size; a larger buffer moves the old contents to new memory and wipes the old memory.
  // New bytes are zero.
  void resize(std::size_t size);
  // Wipes and releases the memory.
  void clear();

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace brosk
