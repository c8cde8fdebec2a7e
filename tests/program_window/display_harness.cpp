#include "display_harness.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>


namespace brosk::test {
namespace {

using namespace std::chrono_literals;

Display* dpy(void* display) { return static_cast<Display*>(display); }

// Starts a program with an argument vector (no shell); its output goes to the file (or nowhere).
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
            const std::filesystem::path& output) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const auto& [name, value] : env) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  const int out = output.empty() ? ::open("/dev/null", O_WRONLY) : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

}  // namespace

VirtualDisplay::VirtualDisplay() {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 20 && display_ == nullptr; ++attempt) {
    const int number = 200 + static_cast<int>(random() % 3000);
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
        std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
      continue;
    name_ = ":" + std::to_string(number);
    server_ = spawn({"Xvfb", name_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {}, {});
    for (int wait = 0; wait < 100 && display_ == nullptr; ++wait) {
      std::this_thread::sleep_for(50ms);
      int status = 0;
      if (::waitpid(server_, &status, WNOHANG) == server_) {  // lost the race for the number
        server_ = -1;
        break;
      }
      display_ = XOpenDisplay(name_.c_str());
    }
    if (display_ == nullptr && server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
      server_ = -1;
    }
  }
}

VirtualDisplay::~VirtualDisplay() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

ProgramRun::ProgramRun(const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env) {
  static int counter = 0;
  error_file_ = std::filesystem::temp_directory_path() /
                ("brosk-window-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".err");
  pid_ = spawn(args, env, error_file_);
}

ProgramRun::~ProgramRun() {
  if (!exit_code_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove(error_file_, ignored);
}

std::optional<int> ProgramRun::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!exit_code_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(20ms);
  }
  return exit_code_;
}

std::string ProgramRun::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::optional<WindowInfo> find_window(void* display, const std::string& title, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy(display), DefaultRootWindow(dpy(display)), &root, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(dpy(display), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
          continue;
        auto name = text_property(display, children[i], "_NET_WM_NAME");
        if (!name) {
          char* legacy = nullptr;
          if (XFetchName(dpy(display), children[i], &legacy) != 0 && legacy != nullptr) {
            name = legacy;
            XFree(legacy);
          }
        }
        if (name && name->find(title) != std::string::npos) {
          WindowInfo info{children[i], *name, attributes.x, attributes.y, attributes.width, attributes.height};
          XFree(children);
          return info;
        }
      }
      if (children != nullptr) XFree(children);
    }
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

std::optional<std::string> text_property(void* display, std::uint64_t window, const std::string& name) {
  const Atom property = XInternAtom(dpy(display), name.c_str(), True);
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(display), window, property, 0, 4096, False, AnyPropertyType, &type, &format, &items,
                         &left, &data) != Success ||
      data == nullptr)
    return std::nullopt;
  std::string text(reinterpret_cast<const char*>(data), items);
  XFree(data);
  return text;
}

std::optional<std::vector<unsigned long>> cardinal_property(void* display, std::uint64_t window, const std::string& name) {
  const Atom property = XInternAtom(dpy(display), name.c_str(), True);
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(display), window, property, 0, 1 << 16, False, XA_CARDINAL, &type, &format, &items,
                         &left, &data) != Success ||
      data == nullptr || format != 32) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  // Xlib hands 32-bit items over as longs.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> result(values, values + items);
  XFree(data);
  return result;
}

std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> size_limits(void* display, std::uint64_t window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy(display), window, &hints, &supplied) == 0) return std::nullopt;
  if (!(hints.flags & PMinSize) || !(hints.flags & PMaxSize)) return std::nullopt;
  return std::pair{std::pair{hints.min_width, hints.min_height}, std::pair{hints.max_width, hints.max_height}};
}

std::uint32_t pixel(void* display, std::uint64_t window, int x, int y) {
  XImage* image = XGetImage(dpy(display), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0xFFFFFFFF;
  const unsigned long value = XGetPixel(image, 0, 0);
  auto channel = [&](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<std::uint32_t>((value >> shift) & mask);
  };
  const std::uint32_t rgb = channel(image->red_mask) << 16 | channel(image->green_mask) << 8 | channel(image->blue_mask);
  XDestroyImage(image);
  return rgb;
}

bool wait_for_pixel(void* display, std::uint64_t window, int x, int y, std::uint32_t rgb,
                    std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pixel(display, window, x, y) != rgb) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

void request_close(void* display, std::uint64_t window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy(display), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy(display), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy(display), window, False, NoEventMask, &event);
  XFlush(dpy(display));
}

void press_key(const std::string& display_name, std::uint64_t window, const std::string& key) {
  const pid_t pid = spawn({"xdotool", "key", "--window", std::to_string(window), key}, {{"DISPLAY", display_name}}, {});
  ::waitpid(pid, nullptr, 0);
}

void save_screenshot(const std::string& display_name, std::uint64_t window, const std::string& name) {
  const char* folder = std::getenv("BROSK_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return;
  const pid_t pid = spawn({"import", "-window", std::to_string(window), std::string(folder) + "/" + name + ".png"},
                          {{"DISPLAY", display_name}}, {});
  ::waitpid(pid, nullptr, 0);
}

}  // namespace brosk::test
