// A small memory file system mounted for one test, to see what a full disk does. Needs root.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace brosk::test {

class SmallTmpfs {
 public:
  // Mounts a file system of `size` (a mount option such as "3m") at `at`, creating the folder.
  SmallTmpfs(const std::filesystem::path& at, const std::string& size) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool mounted() const { return mounted_; }
  static bool possible() { return ::geteuid() == 0; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

}  // namespace brosk::test
