/*
 * Wraps one POSIX descriptor together with a stream position that lives in the object, not in the
 * kernel. The factories pass a fresh descriptor to the private constructor, and moves hand it on,
 * leaving -1 behind, so that one File closes it. Streaming reads and writes run through the
 * positioned calls at pos_ and then advance it.
 */
#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "platform/os_error.hpp"

namespace brosk {

IoResult<File> File::open_read(const std::filesystem::path& path) {
  // Opened without blocking so that a FIFO at the path cannot stall the caller waiting for a writer;
  // regular files ignore the flag, and it is cleared again for the reads.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return last_os_fail();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    // close may overwrite errno, so the code of the failed fcntl is saved first.
    const int code = errno;
    ::close(fd);
    return os_fail(code);
  }
  return File(fd);
}

IoResult<File> File::open_read_listed(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return last_os_fail();
  return File(fd);
}

IoResult<File> File::create_new(const std::filesystem::path& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return last_os_fail();
  return File(fd);
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)), pos_(std::exchange(other.pos_, 0)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    pos_ = std::exchange(other.pos_, 0);
  }
  return *this;
}

IoResult<std::size_t> File::read(std::span<std::uint8_t> buf) {
  auto n = read_at(pos_, buf);
  // A failed read leaves the position alone, even if some bytes already reached buf.
  if (n) pos_ += *n;
  return n;
}

IoResult<std::size_t> File::read_at(std::uint64_t offset, std::span<std::uint8_t> buf) const {
  std::size_t done = 0;
  while (done < buf.size()) {
    // pread may deliver less than asked: if 60 of 100 bytes arrive, the next round asks for 40 at
    // offset + 60.
    const ssize_t n = ::pread(fd_, buf.data() + done, buf.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_fail();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

IoResult<std::uint64_t> File::seek(std::uint64_t offset) {
  // No system call is made, so an offset past the end is accepted here and a later read there
  // returns 0.
  pos_ = offset;
  return offset;
}

IoResult<std::uint64_t> File::length() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return last_os_fail();
  return static_cast<std::uint64_t>(st.st_size);
}

IoResult<std::size_t> File::write(std::span<const std::uint8_t> data) {
  auto done = write_at(pos_, data);
  if (!done) return std::unexpected(std::move(done).error());
  // Reached only once everything is written; after a failure part of data may be in the file with
  // pos_ unmoved.
  pos_ += data.size();
  return data.size();
}

IoResult<void> File::write_at(std::uint64_t offset, std::span<const std::uint8_t> data) const {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_fail();
    }
    // Without this exit a write that makes no progress would loop forever.
    if (n == 0) return io_fail(IoErrorKind::WriteZero, "failed to write whole buffer");
    done += static_cast<std::size_t>(n);
  }
  return {};
}

IoResult<std::size_t> File::copy_from(const File& source, std::uint64_t source_offset, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // The kernel advances these local copies, not the descriptors' own offsets; pos_ follows after
    // each piece, so after a late error it stands just behind the copied bytes.
    loff_t in = static_cast<loff_t>(source_offset + done);
    loff_t out = static_cast<loff_t>(pos_);
    const ssize_t n = ::copy_file_range(source.fd_, &in, fd_, &out, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      const bool refused = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
      if (refused && done == 0) return io_fail(IoErrorKind::Unsupported, "the system cannot copy between these files");
      return last_os_fail();
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    pos_ += static_cast<std::uint64_t>(n);
  }
  return done;
}

IoResult<void> File::sync() {
  if (::fsync(fd_) != 0) return last_os_fail();
  return {};
}

IoResult<void> File::close() {
  // Ownership is given up before closing, so the destructor cannot close a number that may since
  // be reused. A second call finds -1 and succeeds.
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return last_os_fail();
  return {};
}

}  // namespace brosk
