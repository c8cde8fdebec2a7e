/*
 * Walks the numeric entries of /proc and compares device and inode, so a file is also found
 * through another hard link. Each process has its program file checked first and its mappings
 * second, and the first match ends the walk.
 */
#include "platform/file_use.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace brosk {
namespace {

bool is_pid(const char* name) {
  // The loop below would accept an empty name.
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// Whether one line of a maps file ("start-end perms offset major:minor inode path") names the file.
bool maps_line_names(const std::string& line, dev_t device, ino_t inode) {
  unsigned major_number = 0, minor_number = 0;
  unsigned long long line_inode = 0;
  // Skipped %*s fields do not count towards the 3 conversions; "08:02 131" gives major 8, minor 2
  // (both hexadecimal) and inode 131.
  if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu", &major_number, &minor_number, &line_inode) != 3) return false;
  return line_inode == inode && makedev(major_number, minor_number) == device;
}

}  // namespace

bool file_in_use(const std::filesystem::path& path) {
  struct stat target {};
  if (::stat(path.c_str(), &target) != 0) return false;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool used = false;
  while (const dirent* entry = ::readdir(proc)) {
    if (!is_pid(entry->d_name)) continue;
    const std::string base = std::string("/proc/") + entry->d_name;
    struct stat exe {};
    if (::stat((base + "/exe").c_str(), &exe) == 0 && exe.st_dev == target.st_dev && exe.st_ino == target.st_ino) {
      used = true;
      break;
    }
    // If maps cannot be opened, the loop gets no lines and the walk goes on to the next process.
    std::ifstream maps(base + "/maps");
    for (std::string line; std::getline(maps, line);)
      if (maps_line_names(line, target.st_dev, target.st_ino)) {
        used = true;
        break;
      }
    if (used) break;
  }
  ::closedir(proc);
  return used;
}

}  // namespace brosk
