// A read buffer in front of a seekable source, kept across seeks that land inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io.hpp"

namespace brosk {

inline constexpr std::size_t archive_read_buffer_size = 1 << 20;

// Owns its inner reader. Reads are served from the buffer, refilled by one inner read at a time; a read at
// least as large as the buffer that finds it used up goes to the inner reader directly. A seek inside the
// buffered range only moves within the buffer; any other seek is passed to the inner reader at once and
// empties the buffer. Inner errors are returned unchanged. Not safe for concurrent use.
class BufferedReader final : public SeekReader {
 public:
  explicit BufferedReader(std::unique_ptr<SeekReader> inner, std::size_t capacity = archive_read_buffer_size);

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override { return inner_->length(); }
  std::uint64_t position() const override { return start_ + cursor_; }
  // The inner reader's positioned reads, which see the same bytes and leave this buffer alone.
  const PositionedReader* positioned() const override { return inner_->positioned(); }

  std::size_t capacity() const { return buffer_.size(); }

 private:
  std::unique_ptr<SeekReader> inner_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t start_;     // stream offset of buffer_[0]; the inner reader stands at start_ + filled_
  std::size_t filled_ = 0;  // bytes of buffer_ that hold data
  std::size_t cursor_ = 0;  // next byte to hand out, at most filled_
};

}  // namespace brosk
