// Stand-ins for the window and the desktop in the tests of the program's frames, screens and jobs: each
// records what the program asked of it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bin/brosk/app/app.hpp"

namespace brosk::test {

// A window whose close button the test presses by setting user_close; it counts the refused closes
// (the request then ends), the program's own closes and the focus requests.
class RecordingWindow final : public WindowControl {
 public:
  bool user_close = false;
  int cancelled = 0, closed = 0, focused = 0;
  bool close_requested() override { return user_close && cancelled == 0; }
  void cancel_close() override { ++cancelled; }
  void close() override { ++closed; }
  void focus() override { ++focused; }
};

// A desktop that records the items shown and the targets opened, reports Caps Lock as `caps`, and
// answers every open with the error "no program for HTML files" while `refuse` is set.
class RecordingDesktop final : public DesktopActions {
 public:
  std::vector<std::filesystem::path> shown;
  std::vector<std::string> opened;
  bool caps = false;
  bool refuse = false;
  void show_in_folder(const std::filesystem::path& item) override { shown.push_back(item); }
  IoResult<void> open(const std::string& target) override {
    opened.push_back(target);
    if (refuse) return std::unexpected(IoError(IoErrorKind::NotFound, "no program for HTML files"));
    return {};
  }
  bool caps_lock_on() override { return caps; }
};

}  // namespace brosk::test
