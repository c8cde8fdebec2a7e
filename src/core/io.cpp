/*
 * Moves bytes between the abstract streams in loops that retry Interrupted, and implements the two
 * in-memory streams. read_exact builds on read_full and turns a short count into an error, while
 * copy_stream hands each chunk it reads to write_all. Other stream errors go to the caller as they
 * came.
 */
#include "core/io.hpp"

#include <algorithm>
#include <cstring>

namespace brosk {

IoResult<std::size_t> read_some(Reader& reader, std::span<std::uint8_t> buf) {
  for (;;) {
    auto n = reader.read(buf);
    if (n || n.error().kind() != IoErrorKind::Interrupted) return n;
  }
}

IoResult<std::size_t> read_full(Reader& reader, std::span<std::uint8_t> buf) {
  std::size_t done = 0;
  // An empty buf skips the loop, so the reader is not called and the result is 0.
  while (done < buf.size()) {
    auto n = reader.read(buf.subspan(done));
    if (!n) {
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) break;
    done += *n;
  }
  return done;
}

IoResult<void> read_exact(Reader& reader, std::span<std::uint8_t> buf) {
  auto n = read_full(reader, buf);
  if (!n) return std::unexpected(std::move(n).error());
  if (*n < buf.size()) return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
  return {};
}

IoResult<void> write_all(Writer& writer, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    auto n = writer.write(data);
    if (!n) {
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) return io_fail(IoErrorKind::WriteZero, "failed to write whole buffer");
    data = data.subspan(*n);
  }
  return {};
}

IoResult<std::uint64_t> copy_stream(Reader& reader, Writer& writer, std::size_t buffer_size) {
  // At least one byte, since a read into an empty buffer returns 0, which the loop would take for
  // the end of the data.
  std::vector<std::uint8_t> buffer(std::max<std::size_t>(buffer_size, 1));
  std::uint64_t total = 0;
  for (;;) {
    auto n = reader.read(buffer);
    if (!n) {
      if (n.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(n).error());
    }
    if (*n == 0) return total;
    BROSK_TRY(write_all(writer, std::span(buffer).first(*n)));
    total += *n;
  }
}

IoResult<std::size_t> MemoryReader::read(std::span<std::uint8_t> buf) {
  // The subtraction cannot wrap: seek refuses offsets past the size and read adds at most what is
  // left. With 10 bytes, pos_ 8 and a buf of 4, n is 2 and the next read returns 0.
  const std::size_t n = std::min(buf.size(), data_.size() - pos_);
  if (n != 0) std::memcpy(buf.data(), data_.data() + pos_, n);
  pos_ += n;
  return n;
}

IoResult<std::uint64_t> MemoryReader::seek(std::uint64_t offset) {
  if (offset > data_.size()) return io_fail(IoErrorKind::InvalidInput, "seek past the end of the data");
  pos_ = static_cast<std::size_t>(offset);
  return offset;
}

IoResult<std::size_t> VectorWriter::write(std::span<const std::uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return data.size();
}

}  // namespace brosk
