// Files: opening for reading, exclusive creation, positioned and streaming I/O.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "core/io.hpp"

namespace brosk {

// An open file. Move-only; closed by its destructor. Streaming calls (read, write, seek) need external
// synchronisation; read_at and write_at are safe for concurrent use on one File.
class File final : public SeekReader, public Writer, public PositionedReader {
 public:
  // Opens an existing file for reading. NotFound when it does not exist.
  static IoResult<File> open_read(const std::filesystem::path& path);
  // The same for a file that a folder listing showed as a regular file, in one system call: the
  // descriptor stays non-blocking, which a regular file's reads ignore, so that a FIFO put in its place
  // since the listing cannot stall the caller (its reads end or fail at once).
  static IoResult<File> open_read_listed(const std::filesystem::path& path);
  // Creates a new file for writing; AlreadyExists when anything (a link included) has the name. Never
  // follows a symbolic link.
  static IoResult<File> create_new(const std::filesystem::path& path, unsigned mode = 0644);

  File() = default;
  ~File() override;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Short only at the end of the file, as read_at.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  IoResult<std::uint64_t> seek(std::uint64_t offset) override;
  IoResult<std::uint64_t> length() override;
  std::uint64_t position() const override { return pos_; }
  const PositionedReader* positioned() const override { return this; }
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;

  // Reads at an absolute offset without moving the stream position; short only at the end of the file.
  IoResult<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const override;
  // Writes all of data at an absolute offset without moving the stream position.
  IoResult<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> data) const;
  // Copies up to count bytes of `source` from source_offset on to this file's stream position (which
  // moves on), within the system: the bytes never pass through memory of ours. Returns the count, fewer
  // only where the source ends. Unsupported, with nothing copied, when the system cannot copy between
  // these two files (another file system, another kind of file).
  IoResult<std::size_t> copy_from(const File& source, std::uint64_t source_offset, std::size_t count);
  // Flushes data to the device.
  IoResult<void> sync();
  // Closes now and reports the error a deferred write may raise; the destructor ignores it.
  IoResult<void> close();

 private:
  explicit File(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::uint64_t pos_ = 0;
};

}  // namespace brosk
