// A writer that collects small writes into one large buffer before they reach the inner writer: the one
// output buffer of every writer of files (entry output, the extraction pool, RAR entries, volumes).
#pragma once

#include <algorithm>
#include <memory>
#include <utility>

#include "core/io.hpp"

namespace brosk {

// Owns its inner writer. Not safe for concurrent use. The buffer is written out by flush(), by a write
// that does not fit, and (errors ignored) by the destructor; call flush() or into_inner() to see errors.
template <class Inner>
class BufferedWriter final : public Writer {
 public:
  static constexpr std::size_t default_capacity = 1 << 20;

  explicit BufferedWriter(Inner inner, std::size_t capacity = default_capacity)
      : inner_(std::move(inner)), buffer_(new std::uint8_t[capacity]), capacity_(capacity) {}
  ~BufferedWriter() override {
    if (buffer_) (void)flush_buffer();
  }
  // A writer moved from keeps no buffer: whatever is written to it later goes straight to its inner writer.
  BufferedWriter(BufferedWriter&& other) noexcept
      : inner_(std::move(other.inner_)),
        buffer_(std::move(other.buffer_)),
        capacity_(std::exchange(other.capacity_, 0)),
        used_(std::exchange(other.used_, 0)) {}
  // Writes this writer's buffer out first (errors ignored), as the destructor would.
  BufferedWriter& operator=(BufferedWriter&& other) noexcept {
    if (this != &other) {
      if (buffer_) (void)flush_buffer();
      inner_ = std::move(other.inner_);
      buffer_ = std::move(other.buffer_);
      capacity_ = std::exchange(other.capacity_, 0);
      used_ = std::exchange(other.used_, 0);
    }
    return *this;
  }

  // Buffers what fits; otherwise writes the buffer out first, and a write as large as the buffer goes
  // straight to the inner writer.
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    if (used_ + data.size() > capacity_) BROSK_TRY(flush_buffer());
    if (data.size() >= capacity_) {
      BROSK_TRY(write_all(inner_, data));
      return data.size();
    }
    std::copy(data.begin(), data.end(), buffer_.get() + used_);
    used_ += data.size();
    return data.size();
  }

  // Writes the buffer out and flushes the inner writer.
  IoResult<void> flush() override {
    BROSK_TRY(flush_buffer());
    return inner_.flush();
  }

  // Room for up to `want` bytes at the end of the buffer, the buffer written out first when less is
  // free, so that a producer (a decoder) can put its bytes there itself instead of having them copied
  // in. Empty for a writer moved from. The room is valid until the next call; commit takes it.
  IoResult<std::span<std::uint8_t>> reserve(std::size_t want) {
    if (capacity_ - used_ < std::min(want, capacity_)) BROSK_TRY(flush_buffer());
    return std::span<std::uint8_t>(buffer_.get() + used_, std::min(want, capacity_ - used_));
  }
  // Adds the first n bytes of the room that reserve gave to the buffered bytes.
  void commit(std::size_t n) { used_ += n; }

  Inner& inner() { return inner_; }

  // Drops what is buffered without writing it (an output that failed and is about to be deleted).
  void discard() { used_ = 0; }

  // Flushes and hands back the inner writer; on failure the error, with this writer left as it was
  // (its destructor will not retry the buffered bytes: they are dropped).
  IoResult<Inner> into_inner() {
    if (auto flushed = flush(); !flushed) {
      used_ = 0;
      return std::unexpected(std::move(flushed).error());
    }
    buffer_.reset();
    return std::move(inner_);
  }

 private:
  IoResult<void> flush_buffer() {
    if (used_ == 0) return {};
    const std::size_t n = used_;
    used_ = 0;
    return write_all(inner_, std::span<const std::uint8_t>(buffer_.get(), n));
  }

  Inner inner_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// A writer that forwards to a writer its caller keeps alive: the inner writer of a BufferedWriter over
// a file that someone else owns.
class WriterRef final : public Writer {
 public:
  explicit WriterRef(Writer& target) : target_(&target) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override { return target_->write(data); }
  IoResult<void> flush() override { return target_->flush(); }

 private:
  Writer* target_;
};

}  // namespace brosk
