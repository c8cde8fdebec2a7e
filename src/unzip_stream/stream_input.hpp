// The forward-only input of streaming ZIP extraction: byte chunks from a bounded channel, read through one
// sliding buffer so that the parser can ask for a header, a name or a whole small entry at once without
// caring where the chunks were cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "extract/archive_error.hpp"
#include "core/channel.hpp"
#include "klna/klna_decrypt_stream.hpp"

namespace brosk {

inline constexpr std::size_t stream_buffer_start = 2u << 20;         // the buffer's first length
inline constexpr std::size_t stream_compact_read = 1u << 20;         // consumed bytes that make room
inline constexpr std::size_t stream_compact_free = 512u << 10;       // free bytes below which room is made
inline constexpr std::size_t stream_history = 64;                    // consumed bytes kept for give_back

// What the extraction takes over: the receiving end of the chunk channel and a chunk already received
// (possibly empty) with the offset of its first unused byte. The input ends when the channel is empty
// and every sender is gone.
struct ChunkInput {
  Receiver<PlainChunk> receiver;
  PlainChunk pending;
  std::size_t offset = 0;
};

// "damaged archive: unexpected ZIP structure" as a Message in the interface language.
ArchiveError unexpected_structure_error();

// The sliding buffer between the chunks and the parser. It starts at 2 MiB and doubles only when one
// request needs more than its whole length at once. One thread.
class StreamInput {
 public:
  explicit StreamInput(ChunkInput input);
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

  // Makes at least `minimum` bytes available, receiving chunks (and waiting for them) as needed. False
  // when the input ended first; what did arrive stays available. Never fails.
  bool fill(std::size_t minimum);
  // The next n bytes, consumed; valid until the next call that fills. The unexpected-structure Message
  // when the input ends first.
  std::expected<std::span<const std::uint8_t>, ArchiveError> take(std::size_t n);

  // The bytes received and not yet consumed.
  std::span<const std::uint8_t> available() const { return {buffer_.data() + read_, fill_ - read_}; }
  // Marks the first n available bytes as used (n at most available().size()).
  void consume(std::size_t n) { read_ += n; }
  // Makes the last n consumed bytes available again (a decoder that read past its stream's end gives
  // them back). False when they are no longer held; at most stream_history bytes are sure to be.
  bool give_back(std::size_t n);
  // Puts bytes in front of the available ones: bytes that were consumed and copied away, returned
  // whole. The buffer grows when they do not fit where the consumed bytes were; give_back then has no
  // history until more is consumed.
  void unread(std::span<const std::uint8_t> bytes);
  // unread for bytes kept in several places, in order.
  void unread(std::span<const std::span<const std::uint8_t>> parts);
  // The next received chunk with bytes in it, whole, for a reader that keeps the bytes instead of having
  // them copied into the buffer; only when no bytes are available. What is left of a chunk the buffer
  // took a part of comes first, copied. Nothing when the input ended.
  std::optional<PlainChunk> take_chunk();
  // Reads and drops everything to the end of the input.
  void drain();
  // Gives up the receiving end (a producer still sending fails from now on), the pending chunk and the
  // buffer.
  void release();

  bool ended() const { return ended_; }
  std::size_t buffer_length() const { return buffer_.size(); }

 private:
  // Moves the bytes from `from` on to the start of the buffer.
  void move_to_front(std::size_t from);

  ChunkInput input_;
  std::vector<std::uint8_t> buffer_;
  std::size_t read_ = 0;  // first unconsumed byte
  std::size_t fill_ = 0;  // one past the last valid byte
  bool ended_ = false;
};

}  // namespace brosk
