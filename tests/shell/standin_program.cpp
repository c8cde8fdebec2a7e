// A stand-in for the program, started by the shell library's hand-over in tests. It records what it was
// given into the folder named by BROSK_STANDIN_RECORD: "argv" (every argument, argument 0 included, each
// followed by a NUL), and for a list file "list" (its bytes) and "list_mode" (its permission bits in
// octal); then it deletes the list file as the program does and marks the record complete by creating
// "done" last.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/list_file.hpp"

namespace {

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = std::getenv("BROSK_STANDIN_RECORD");
  if (record == nullptr) return 2;
  const std::filesystem::path folder(record);

  std::string arguments;
  for (int i = 0; i < argc; ++i) {
    arguments += argv[i];
    arguments.push_back('\0');
  }
  write_text(folder / "argv", arguments);

  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) != "--list") continue;
    const std::filesystem::path list(argv[i + 1]);
    if (!brosk::is_hand_over_list_file(list)) {
      write_text(folder / "list_refused", list.native());
      continue;
    }
    struct stat st {};
    if (::lstat(list.c_str(), &st) == 0) {
      char mode[16];
      std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(st.st_mode & 07777));
      write_text(folder / "list_mode", mode);
    }
    if (auto content = brosk::read_regular_file(list)) write_text(folder / "list", *content);
    std::filesystem::remove(list);
  }
  write_text(folder / "done", "");
  return 0;
}
