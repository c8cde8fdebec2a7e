#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os_error.hpp"

namespace brosk {
namespace {

std::atomic<bool> force_rename_fallback{false};

FileType type_of(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISLNK(mode)) return FileType::Symlink;
  return FileType::Other;
}

FileMetadata metadata_of(const struct stat& st) {
  FileMetadata m;
  m.type = type_of(st.st_mode);
  m.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  constexpr std::int64_t unix_epoch_ticks = 116'444'736'000'000'000;
  const std::int64_t secs = st.st_mtim.tv_sec;
  // Times before 1601 or too far ahead to count in 64 bits read as 0.
  if (secs >= -unix_epoch_ticks / 10'000'000 && secs < (INT64_MAX - unix_epoch_ticks) / 10'000'000 - 1) {
    m.modified = static_cast<std::uint64_t>(secs * 10'000'000 + st.st_mtim.tv_nsec / 100 + unix_epoch_ticks);
  }
  m.permissions = st.st_mode & 07777;
  return m;
}

// A descriptor closed on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

UniqueFd open_dir_at(int parent, const char* name) {
  return UniqueFd(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The names in the directory open at fd, "." and ".." left out. The listing goes through a duplicate so
// that fd stays open for the unlinkat calls that follow.
IoResult<std::vector<std::string>> list_names(int fd) {
  const int copy = ::dup(fd);
  if (copy < 0) return last_os_fail();
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int code = errno;
    ::close(copy);
    return os_fail(code);
  }
  ::rewinddir(dir);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int code = errno;
  ::closedir(dir);
  if (code != 0) return os_fail(code);
  return names;
}

// Beyond this depth a parent's descriptor is closed while its child is cleared and opened again
// through "..", so a deep tree does not run out of descriptors.
constexpr int keep_open_depth = 64;
// Each level costs one stack frame; a tree deeper than this is left in place rather than overflow the
// stack. Trees the program makes through whole paths stay far shallower (PATH_MAX allows ~2048 levels).
constexpr int max_depth = 2048;

void keep_first(std::optional<IoError>& first, IoError error) {
  if (!first) first = std::move(error);
}

// Deletes everything inside the directory open at dir. dir may be closed and opened again on the way;
// on return it is open on the same directory, or invalid after a failure to get back to it.
void clear_dir(UniqueFd& dir, int depth, std::optional<IoError>& first) {
  if (depth > max_depth) return keep_first(first, IoError(IoErrorKind::InvalidInput, "directory tree too deep"));
  auto names = list_names(dir.get());
  if (!names) return keep_first(first, std::move(names).error());
  for (const std::string& name : *names) {
    struct stat st {};
    if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) keep_first(first, last_os_error());
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (::unlinkat(dir.get(), name.c_str(), 0) != 0 && errno != ENOENT) keep_first(first, last_os_error());
      continue;
    }
    // O_NOFOLLOW: a directory swapped for a link since fstatat is not entered.
    UniqueFd child = open_dir_at(dir.get(), name.c_str());
    if (!child.valid()) {
      keep_first(first, last_os_error());
      continue;
    }
    struct stat self {};
    const bool reopen = depth >= keep_open_depth && ::fstat(dir.get(), &self) == 0;
    if (reopen) dir.reset();
    clear_dir(child, depth + 1, first);
    if (!child.valid()) return;
    if (reopen) {
      dir = open_dir_at(child.get(), "..");
      struct stat again {};
      if (!dir.valid() || ::fstat(dir.get(), &again) != 0 || again.st_dev != self.st_dev ||
          again.st_ino != self.st_ino) {
        dir.reset();
        return keep_first(first, IoError(IoErrorKind::Other, "directory moved during removal"));
      }
    }
    child.reset();
    if (::unlinkat(dir.get(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      keep_first(first, last_os_error());
    }
  }
}

IoResult<void> rename_by_link(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return last_os_fail();
  if (::unlink(from.c_str()) != 0) {
    const int code = errno;
    ::unlink(to.c_str());
    return os_fail(code);
  }
  return {};
}

IoResult<void> rename_over_placeholder(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::mkdir(to.c_str(), 0700) != 0) return last_os_fail();
  // Replacing a directory succeeds only while the target is an empty directory, so at worst an empty
  // placeholder (ours, or one put there since) is replaced.
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int code = errno;
    ::rmdir(to.c_str());
    return os_fail(code);
  }
  return {};
}

IoResult<void> rename_fallback(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return last_os_fail();
  return S_ISDIR(st.st_mode) ? rename_over_placeholder(from, to) : rename_by_link(from, to);
}

}  // namespace

IoResult<FileMetadata> file_metadata(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_os_fail();
  return metadata_of(st);
}

IoResult<std::filesystem::path> canonical_path(const std::filesystem::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return last_os_fail();
  std::filesystem::path result(resolved);
  std::free(resolved);
  return result;
}

bool is_file_at(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

IoResult<FileMetadata> symlink_metadata(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_os_fail();
  return metadata_of(st);
}

IoResult<void> create_new_directory(const std::filesystem::path& path, unsigned mode) {
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return last_os_fail();
  return {};
}

IoResult<void> make_directories(const std::filesystem::path& path, unsigned mode) {
  std::filesystem::path partial;
  for (const auto& part : path) {
    partial /= part;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    if (errno != EEXIST) return last_os_fail();
    struct stat st {};
    if (::stat(partial.c_str(), &st) != 0) return last_os_fail();
    if (!S_ISDIR(st.st_mode)) return os_fail(EEXIST);
  }
  return {};
}

IoResult<void> remove_empty_directory(const std::filesystem::path& path) {
  if (::rmdir(path.c_str()) != 0) return last_os_fail();
  return {};
}

IoResult<void> make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return last_os_fail();
  return {};
}

IoResult<std::filesystem::path> read_link(const std::filesystem::path& path) {
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno == EINVAL ? io_fail(IoErrorKind::InvalidInput, "not a symbolic link") : last_os_fail();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

IoResult<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path, std::uint64_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) return last_os_fail();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_fail();
  if (!S_ISREG(st.st_mode)) return io_fail(IoErrorKind::InvalidInput, "not a regular file");
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  while (true) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_os_fail();
    }
    if (n == 0) return bytes;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) return io_fail(IoErrorKind::InvalidData, "file too large");
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

IoResult<void> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_os_fail();
  return {};
}

IoResult<void> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return last_os_fail();
  return {};
}

IoResult<void> remove_tree(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_os_fail();
  if (!S_ISDIR(st.st_mode)) return remove_file(path);
  UniqueFd dir = open_dir_at(AT_FDCWD, path.c_str());
  if (!dir.valid()) return last_os_fail();
  std::optional<IoError> first;
  clear_dir(dir, 0, first);
  dir.reset();
  if (::rmdir(path.c_str()) != 0 && !first) keep_first(first, last_os_error());
  if (first) return io_fail(std::move(*first));
  return {};
}

IoResult<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (!force_rename_fallback.load(std::memory_order_relaxed)) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    // EINVAL and ENOSYS: the file system or kernel has no exclusive rename.
    if (errno != EINVAL && errno != ENOSYS) return last_os_fail();
  }
  return rename_fallback(from, to);
}

void set_rename_fallback_for_testing(bool force) { force_rename_fallback.store(force, std::memory_order_relaxed); }

std::uint32_t process_id() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace brosk
