#include "unzip_stream/stream_input.hpp"

#include <algorithm>
#include <cstring>

#include "locales/localized.hpp"

namespace brosk {

ArchiveError unexpected_structure_error() {
  return ArchiveError::message(
      localized("пошкоджений архів: неочікувана структура ZIP", "damaged archive: unexpected ZIP structure"));
}

StreamInput::StreamInput(ChunkInput input) : input_(std::move(input)), buffer_(stream_buffer_start, 0) {}

void StreamInput::move_to_front(std::size_t from) {
  std::memmove(buffer_.data(), buffer_.data() + from, fill_ - from);
  read_ -= from;
  fill_ -= from;
}

bool StreamInput::fill(std::size_t minimum) {
  if (fill_ - read_ >= minimum) return true;
  for (;;) {
    if (ended_) return false;
    // Room is made once a good part of the buffer lies behind the reader, keeping a few consumed bytes
    // for give_back.
    if (read_ > stream_history &&
        (read_ >= stream_compact_read || buffer_.size() - fill_ < stream_compact_free))
      move_to_front(read_ - stream_history);
    if (fill_ == buffer_.size()) {
      // The kept bytes give way before the buffer grows, so that it grows only for one request larger
      // than itself.
      if (read_ > 0) move_to_front(read_);
      if (fill_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    }
    if (input_.offset >= input_.pending.size()) {
      auto next = input_.receiver.receive();
      if (!next) {
        ended_ = true;
        return false;
      }
      input_.pending = std::move(*next);  // the used chunk goes here
      input_.offset = 0;
    }
    const std::size_t n = std::min(input_.pending.size() - input_.offset, buffer_.size() - fill_);
    if (n == 0) continue;  // an empty chunk (its data may be null)
    std::memcpy(buffer_.data() + fill_, input_.pending.data() + input_.offset, n);
    input_.offset += n;
    fill_ += n;
    if (fill_ - read_ >= minimum) return true;
  }
}

std::expected<std::span<const std::uint8_t>, ArchiveError> StreamInput::take(std::size_t n) {
  if (!fill(n)) return std::unexpected(unexpected_structure_error());
  std::span<const std::uint8_t> bytes(buffer_.data() + read_, n);
  read_ += n;
  return bytes;
}

bool StreamInput::give_back(std::size_t n) {
  if (n > read_) return false;
  read_ -= n;
  return true;
}

void StreamInput::unread(std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> parts[] = {bytes};
  unread(parts);
}

void StreamInput::unread(std::span<const std::span<const std::uint8_t>> parts) {
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  if (size == 0) return;
  auto copy_to = [&](std::uint8_t* to) {
    for (const auto& part : parts) {
      if (part.empty()) continue;
      std::memcpy(to, part.data(), part.size());
      to += part.size();
    }
  };
  const std::size_t kept = fill_ - read_;
  if (size <= read_) {
    read_ -= size;
    copy_to(buffer_.data() + read_);
    return;
  }
  if (kept == 0 && size <= buffer_.size()) {
    // Nothing to keep in front of: the bytes go to the start, without a new buffer.
    copy_to(buffer_.data());
    read_ = 0;
    fill_ = size;
    return;
  }
  std::vector<std::uint8_t> grown(std::max(buffer_.size(), size + kept));
  copy_to(grown.data());
  if (kept > 0) std::memcpy(grown.data() + size, buffer_.data() + read_, kept);
  buffer_ = std::move(grown);
  read_ = 0;
  fill_ = size + kept;
}

std::optional<PlainChunk> StreamInput::take_chunk() {
  if (input_.offset < input_.pending.size()) {
    PlainChunk rest;
    if (input_.offset == 0) {
      rest = std::move(input_.pending);
    } else {
      rest = PlainChunk(input_.pending.span().subspan(input_.offset));
    }
    input_.pending = PlainChunk();
    input_.offset = 0;
    return rest;
  }
  input_.pending = PlainChunk();  // a used chunk goes back at once
  input_.offset = 0;
  while (!ended_) {
    auto next = input_.receiver.receive();
    if (!next) {
      ended_ = true;
      break;
    }
    if (!next->empty()) return std::move(*next);
  }
  return std::nullopt;
}

void StreamInput::drain() {
  // What follows is never looked at, so the chunks are dropped as they come instead of copied.
  read_ = fill_;
  input_.pending = PlainChunk();
  input_.offset = 0;
  while (input_.receiver.receive()) {
  }
  ended_ = true;
}

void StreamInput::release() {
  input_.receiver.close();
  input_.pending = PlainChunk();
  input_.offset = 0;
  buffer_ = std::vector<std::uint8_t>();
  read_ = fill_ = 0;
  ended_ = true;
}

}  // namespace brosk
