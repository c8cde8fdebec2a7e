// Text that holds a password: its bytes are overwritten with zeros whenever it lets go of them.
#pragma once

#include <cstring>
#include <string_view>

#include "core/wipe.hpp"

namespace brosk {

// Move-only; not safe for concurrent use.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { assign(text); }
  SecretText(SecretText&& other) noexcept = default;
  SecretText& operator=(SecretText&& other) noexcept = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  std::string_view view() const {
    return {reinterpret_cast<const char*>(buffer_.data()), length_};
  }
  bool empty() const { return length_ == 0; }
  std::size_t size() const { return length_; }
  // Replaces the text; the old bytes are wiped.
  void assign(std::string_view text);
  // Wipes the text and releases its memory.
  void clear() {
    buffer_.clear();
    length_ = 0;
  }
  // Moves the text out, leaving this one empty.
  SecretText take() {
    SecretText out = std::move(*this);
    *this = SecretText();
    return out;
  }
  bool operator==(const SecretText& other) const { return view() == other.view(); }

  // For a text field that edits the text in place: a NUL-terminated buffer of at least `capacity` bytes
  // (the text, then zeros). Growing moves the text to new memory and wipes the old. After the editor has
  // written into it, take_edit() reads the new length up to the first NUL.
  char* edit_buffer(std::size_t capacity);
  std::size_t edit_capacity() const { return buffer_.size(); }
  void take_edit();

 private:
  SecureBuffer buffer_;  // the text, then at least one zero byte once edited; its size is the capacity
  std::size_t length_ = 0;
};

inline void SecretText::assign(std::string_view text) {
  SecureBuffer fresh(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  buffer_ = std::move(fresh);
  length_ = text.size();
}

inline char* SecretText::edit_buffer(std::size_t capacity) {
  if (capacity < length_ + 1) capacity = length_ + 1;
  if (buffer_.size() < capacity) buffer_.resize(capacity);  // new bytes are zero
  return reinterpret_cast<char*>(buffer_.data());
}

inline void SecretText::take_edit() {
  if (buffer_.empty()) {
    length_ = 0;
    return;
  }
  const auto* bytes = reinterpret_cast<const char*>(buffer_.data());
  const void* end = std::memchr(bytes, 0, buffer_.size());
  length_ = end != nullptr ? static_cast<const char*>(end) - bytes : buffer_.size();
}

}  // namespace brosk
