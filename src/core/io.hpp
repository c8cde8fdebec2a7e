// Byte-stream interfaces shared by every reader, decoder and writer. Errors from an inner stream are
// passed on unchanged (same kind, same payload), so a cancellation raised deep inside is still recognised
// at the top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/result.hpp"

namespace brosk {

// A source of bytes. Not safe for concurrent use.
class Reader {
 public:
  virtual ~Reader() = default;
  // Reads up to buf.size() bytes; returns how many, 0 only at the end of the data (or for an empty buf).
  virtual IoResult<std::size_t> read(std::span<std::uint8_t> buf) = 0;
};

// Reads at any offset from several threads at once: each read names its own position and none moves a
// shared one.
class PositionedReader {
 public:
  virtual ~PositionedReader() = default;
  // Reads up to buf.size() bytes at offset; fewer only where the data end. Safe for concurrent use.
  virtual IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const = 0;
};

// A reader with a known length and random access.
class SeekReader : public Reader {
 public:
  // Moves to an absolute offset (at most length()); returns the new offset.
  virtual IoResult<std::uint64_t> seek(std::uint64_t offset) = 0;
  virtual IoResult<std::uint64_t> length() = 0;
  virtual std::uint64_t position() const = 0;
  // The same bytes for reads at any offset from any thread, when the source offers them (a file, a
  // volume set); nothing otherwise. Valid while this reader lives; its reads never move this reader.
  virtual const PositionedReader* positioned() const { return nullptr; }
};

// A sink of bytes. Not safe for concurrent use.
class Writer {
 public:
  virtual ~Writer() = default;
  // Writes up to data.size() bytes; returns how many were accepted (0 means none could be).
  virtual IoResult<std::size_t> write(std::span<const std::uint8_t> data) = 0;
  virtual IoResult<void> flush() { return {}; }
};

// One read of up to buf.size() bytes, retried while the reader reports Interrupted.
IoResult<std::size_t> read_some(Reader& reader, std::span<std::uint8_t> buf);
// Fills buf completely; UnexpectedEof when the data ends first. Interrupted reads are retried.
IoResult<void> read_exact(Reader& reader, std::span<std::uint8_t> buf);
// Reads until buf is full or the data ends; returns the count. Interrupted reads are retried.
IoResult<std::size_t> read_full(Reader& reader, std::span<std::uint8_t> buf);
// Writes all of data; WriteZero when the writer accepts nothing. Interrupted writes are retried.
IoResult<void> write_all(Writer& writer, std::span<const std::uint8_t> data);
// Copies the rest of reader into writer through a buffer of buffer_size bytes; returns the count.
IoResult<std::uint64_t> copy_stream(Reader& reader, Writer& writer, std::size_t buffer_size = 1 << 20);

// A reader over bytes that the caller keeps alive.
class MemoryReader final : public SeekReader {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> data) : data_(data) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override { return data_.size(); }
  std::uint64_t position() const override { return pos_; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

// A writer that appends to a vector it owns.
class VectorWriter final : public Writer {
 public:
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace brosk
