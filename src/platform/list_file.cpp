/*
 * Builds and recognises list-file names, decides whether a path is a hand-over file, and reads a
 * regular file whole. The path test runs from cheap to costly, name first, then item type, then
 * the resolved folders, and stops with false at the first mismatch. The reader does not depend on
 * that test and takes a regular file of any name.
 */
#include "platform/list_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.hpp"
#include "platform/user_temp.hpp"

namespace brosk {
namespace {

// Skips one or more ASCII digits at the front; false when there is none.
bool skip_digits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && text[count] >= '0' && text[count] <= '9') ++count;
  text.remove_prefix(count);
  return count > 0;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string list_file_name(std::uint32_t process_id, std::uint64_t nanoseconds) {
  std::string name(list_file_prefix);
  name += std::to_string(process_id);
  name += '-';
  name += std::to_string(nanoseconds);
  name += list_file_extension;
  return name;
}

bool is_list_file_name(std::string_view name) {
  if (!name.starts_with(list_file_prefix) || !name.ends_with(list_file_extension)) return false;
  // The prefix ends in a hyphen and the extension starts with a dot, so the two cannot overlap and
  // both removals stay within the name.
  name.remove_prefix(list_file_prefix.size());
  name.remove_suffix(list_file_extension.size());
  // For "brosk-list-12-34.txt" the text here is "12-34"; skipping digits leaves "-34", and the
  // last step must use up "34" entirely.
  if (!skip_digits(name) || name.empty() || name.front() != '-') return false;
  name.remove_prefix(1);
  return skip_digits(name) && name.empty();
}

bool is_hand_over_list_file(const std::filesystem::path& path) {
  if (!path.has_filename() || !is_list_file_name(path.filename().native())) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto temp = user_temp_folder();
  if (!temp) return false;
  std::error_code error;
  // Making the path absolute first gives a bare file name a parent to resolve. Only the parent is
  // resolved, since the item itself was already checked by lstat.
  const auto parent = std::filesystem::canonical(std::filesystem::absolute(path, error).parent_path(), error);
  if (error) return false;
  const auto folder = std::filesystem::canonical(*temp, error);
  return !error && parent == folder;
}

IoResult<std::string> read_regular_file(const std::filesystem::path& path) {
  // Non-blocking, so that opening a pipe never waits for a writer; the type is then checked on the open
  // file itself, so nothing can be swapped in between.
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return last_os_fail();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return last_os_fail();
  // Opening a folder read-only succeeds, so it has to be turned away here.
  if (S_ISDIR(st.st_mode)) return os_fail(EISDIR);
  if (!S_ISREG(st.st_mode)) return io_fail(IoErrorKind::InvalidInput, "not a regular file");
  std::string content;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_os_fail();
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace brosk
