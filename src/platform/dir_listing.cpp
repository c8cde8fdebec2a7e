/*
 * Reads a folder through a single descriptor: readdir supplies the names, and fstatat examines
 * each one relative to that descriptor, so renaming the folder meanwhile does not lead to another
 * one.
 */
#include "platform/dir_listing.hpp"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/file_time.hpp"
#include "platform/os_error.hpp"

namespace brosk {

IoResult<std::vector<DirEntry>> list_directory(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_os_fail();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    // The code is saved because close may overwrite errno; a failed fdopendir leaves the
    // descriptor for this function to close.
    const int code = errno;
    ::close(fd);
    return os_fail(code);
  }
  // From here the stream owns fd, and closedir closes both on every return, so fd must not be
  // closed separately.
  struct CloseDir {
    DIR* d;
    ~CloseDir() { ::closedir(d); }
  } close_dir{dir};

  std::vector<DirEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* ent = ::readdir(dir);
    if (ent == nullptr) {
      if (errno != 0) return last_os_fail();
      break;
    }
    if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(fd, ent->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return last_os_fail();
    DirEntryType type = DirEntryType::Special;
    if (S_ISREG(st.st_mode)) type = DirEntryType::File;
    else if (S_ISDIR(st.st_mode)) type = DirEntryType::Directory;
    else if (S_ISLNK(st.st_mode)) type = DirEntryType::Symlink;
    entries.push_back(DirEntry{ent->d_name, type, type == DirEntryType::File ? static_cast<std::uint64_t>(st.st_size) : 0,
                               file_time_from_unix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec))});
  }
  return entries;
}

}  // namespace brosk
