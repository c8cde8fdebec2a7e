// Text that holds a password: its bytes are overwritten with zeros whenever it lets go of them.
#pragma once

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

 private:
  SecureBuffer buffer_;
  std::size_t length_ = 0;
};

inline void SecretText::assign(std::string_view text) {
  SecureBuffer fresh(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  buffer_ = std::move(fresh);
  length_ = text.size();
}

}  // namespace brosk
