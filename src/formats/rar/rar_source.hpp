// The archive stream as the RAR reader sees it: shared behind a lock, read at absolute offsets.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "core/io.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"

namespace brosk::rar {

// Borrows the stream for as long as the reader lives. Safe for concurrent use (one lock per read).
class SharedSource {
 public:
  explicit SharedSource(SeekReader& stream) : stream_(stream) {}
  // Reads up to buf.size() bytes at offset; fewer only at the end of the stream.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf);
  // Reads exactly buf.size() bytes at offset, as a header is read: the stream's error in the reader's
  // terms, or damage ("the archive is truncated") when it ends first.
  RarResult<void> read_exact(std::uint64_t offset, std::span<std::uint8_t> buf);

 private:
  std::mutex mutex_;
  SeekReader& stream_;
};

// A window [offset, offset + size) of the source as a Reader; tests the token before every read and
// fails with UnexpectedEof when the source ends inside the window. Not safe for concurrent use.
class RangeReader final : public Reader {
 public:
  RangeReader(SharedSource& source, std::uint64_t offset, std::uint64_t size, CancelToken token)
      : source_(source), offset_(offset), left_(size), token_(std::move(token)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  SharedSource& source_;
  std::uint64_t offset_;
  std::uint64_t left_;
  CancelToken token_;
};

}  // namespace brosk::rar
