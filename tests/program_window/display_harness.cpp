/*
 * Runs programs on a private X server and watches them from outside, as a user would.
 * VirtualDisplay starts Xvfb and opens a connection to it; ProgramRun starts a program and keeps
 * its output in a temporary file. The free functions use that connection to find windows and read
 * titles, properties and pixels, or the display's name to send input and take screenshots through
 * xdotool and import, which must be on PATH. Programs react in their own time, so results are
 * polled for until a limit runs out.
 */
#include "display_harness.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>


namespace brosk::test {
namespace {

using namespace std::chrono_literals;

// The windows looked at belong to the program under test and can vanish between two requests (its first
// painter's window is destroyed when it hands over to the second). Such an error only means "no such
// window", which the callers see in the request's result; Xlib's default handler would end the test.
int answer_x_error(Display*, XErrorEvent* error) {
  // Other errors are printed but do not end the test either, since returning from the handler lets
  // Xlib carry on.
  if (error->error_code != BadWindow && error->error_code != BadDrawable && error->error_code != BadMatch)
    std::fprintf(stderr, "X error %d on request %d\n", error->error_code, error->request_code);
  return 0;
}

// The functions here pass the connection around as void*; this is the one place that turns it
// back.
Display* dpy(void* display) { return static_cast<Display*>(display); }

// Starts a program found on PATH with an argument vector (no shell); its output goes to the file (or
// nowhere).
ChildProcess spawn(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
                   const std::filesystem::path& output) {
  // An empty args makes at() throw. A program that is not found gives an empty ChildProcess, the
  // same as a failed start below, and callers notice through running().
  const auto program = find_program(args.at(0));
  if (!program) return ChildProcess();
  std::vector<std::string> argv = args;
  argv[0] = program->native();
  LaunchOptions options;
  options.null_input = true;
  options.standard_output = output.empty() ? ChildOutput::Discard : ChildOutput::File;
  // Both streams go to the same place, so the file holds standard output as well as errors.
  options.standard_error = options.standard_output;
  options.output_file = output;
  options.error_file = output;
  // A name with a value is set for the child, and a name with std::nullopt is taken out of its
  // environment.
  for (const auto& [name, value] : env) {
    if (value) options.environment.emplace_back(name, *value);
    else options.removed_environment.push_back(name);
  }
  auto child = start_process(argv, options);
  return child ? std::move(*child) : ChildProcess();
}

}  // namespace

// Tries up to 20 random display numbers from 200 to 3199, which keeps test processes running side
// by side mostly apart. If none works, the object still exists with display_ null.
VirtualDisplay::VirtualDisplay() {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 20 && display_ == nullptr; ++attempt) {
    const int number = 200 + static_cast<int>(random() % 3000);
    // A socket or lock file means the number is taken. Another process can still claim it after
    // this look, which the waiting loop below deals with.
    if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
        std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
      continue;
    name_ = ":" + std::to_string(number);
    server_ = spawn({"Xvfb", name_, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}, {}, {});
    // Gives the server up to 100 * 50 ms, about 5 seconds, to accept a connection.
    for (int wait = 0; wait < 100 && display_ == nullptr && server_.running(); ++wait) {
      std::this_thread::sleep_for(50ms);
      // Has to come before XOpenDisplay: if our server has ended because another one holds the
      // number, connecting would reach that other server. A failed check counts as ended too.
      if (auto ended = server_.try_wait(); !ended || *ended) break;  // lost the race for the number
      display_ = XOpenDisplay(name_.c_str());
    }
    if (display_ == nullptr) server_ = ChildProcess();  // killed and waited for
  }
  // Xlib keeps one error handler for the whole process, so this also covers connections opened
  // later.
  XSetErrorHandler(answer_x_error);
}

// The connection is closed while the server still lives, because Xlib treats a lost server as
// fatal and ends the process by default.
VirtualDisplay::~VirtualDisplay() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
  if (server_.running()) {
    // SIGTERM lets the server shut down in its own way; the wait then collects it.
    server_.signal(SIGTERM);
    (void)server_.wait();
  }
}

ProgramRun::ProgramRun(const std::vector<std::string>& args,
                       const std::map<std::string, std::optional<std::string>>& env) {
  static int counter = 0;
  // The process id separates test processes and the counter separates runs within one, for example
  // "brosk-window-test-4711-2.err".
  error_file_ = std::filesystem::temp_directory_path() /
                ("brosk-window-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".err");
  child_ = spawn(args, env, error_file_);
}

ProgramRun::~ProgramRun() {
  child_ = ChildProcess();  // a program still running is killed and waited for
  // With an error code, remove does not throw when the file is missing, which matters inside a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove(error_file_, ignored);
}

// Returns the exit code, or std::nullopt if the program is still running at the limit; it is not
// stopped then. The code is stored, so later calls return it at once.
std::optional<int> ProgramRun::wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!exit_code_ && child_.running()) {
    // try_wait has three outcomes: the check failed, the program still runs (an empty optional),
    // or it ended with a code. The double dereference reaches that code. The deadline is tested
    // after this, so even a limit of zero looks once.
    if (auto ended = child_.try_wait(); ended && *ended) {
      exit_code_ = **ended;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(20ms);
  }
  return exit_code_;
}

// Reads the file afresh, so it can be called while the program runs and shows what has been
// written so far. A file that cannot be opened gives an empty string.
std::string ProgramRun::error_output() const {
  std::ifstream in(error_file_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks for a visible window whose title contains the given text. It searches the direct children
// of the root, which is enough as long as no window manager wraps windows in frames. The scan runs
// at least once, even with a limit of zero.
std::optional<WindowInfo> find_window(void* display, const std::string& title, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(dpy(display), DefaultRootWindow(dpy(display)), &root, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Skips windows that vanished since the tree was read and those not shown on screen.
        if (XGetWindowAttributes(dpy(display), children[i], &attributes) == 0 || attributes.map_state != IsViewable)
          continue;
        // The UTF-8 title comes first; the older WM_NAME is asked for when a window does not set
        // it.
        auto name = text_property(display, children[i], "_NET_WM_NAME");
        if (!name) {
          char* legacy = nullptr;
          if (XFetchName(dpy(display), children[i], &legacy) != 0 && legacy != nullptr) {
            name = legacy;
            XFree(legacy);
          }
        }
        if (name && name->find(title) != std::string::npos) {
          // The position is relative to the parent, here the root, so x and y are screen
          // coordinates.
          WindowInfo info{children[i], *name, attributes.x, attributes.y, attributes.width, attributes.height};
          // Xlib allocates the list and the caller frees it, on this early return as well as after
          // a round without a match.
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

// Meant for properties with 8-bit items, where the item count is the length in bytes.
std::optional<std::string> text_property(void* display, std::uint64_t window, const std::string& name) {
  // True asks for an existing atom without creating one. If the server does not know the name, no
  // window can carry such a property.
  const Atom property = XInternAtom(dpy(display), name.c_str(), True);
  if (property == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, left = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so 4096 reads up to 16384 bytes and longer text is cut
  // there. Accepting any type covers both plain and UTF-8 strings.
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
    // Data can arrive with the wrong item size, so the failing path has to free it too.
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  // Xlib hands 32-bit items over as longs.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> result(values, values + items);
  XFree(data);
  return result;
}

// Returns the smallest and then the largest size, each as width and height.
std::optional<std::pair<std::pair<int, int>, std::pair<int, int>>> size_limits(void* display, std::uint64_t window) {
  XSizeHints hints{};
  long supplied = 0;
  if (XGetWMNormalHints(dpy(display), window, &hints, &supplied) == 0) return std::nullopt;
  // The flags tell which hint fields were filled in; a window that sets just one of the two limits
  // gives no result.
  if (!(hints.flags & PMinSize) || !(hints.flags & PMaxSize)) return std::nullopt;
  return std::pair{std::pair{hints.min_width, hints.min_height}, std::pair{hints.max_width, hints.max_height}};
}

// Returns the colour as 0xRRGGBB, which relies on 8 bits per channel, as on the 24-bit screen
// started above.
std::uint32_t pixel(void* display, std::uint64_t window, int x, int y) {
  XImage* image = XGetImage(dpy(display), window, x, y, 1, 1, AllPlanes, ZPixmap);
  // A pixel that cannot be read gives a value outside the 24-bit range, so it cannot be mistaken
  // for a colour.
  if (image == nullptr) return 0xFFFFFFFF;
  const unsigned long value = XGetPixel(image, 0, 0);
  // Moves mask and value down until the mask's lowest set bit is at the bottom. With mask 0xFF00
  // and value 0x123456 the shift is 8 and the result 0x34.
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

// Needs an exact match, unlike region_holds. While the window cannot be read yet, the comparison
// fails and the wait goes on.
bool wait_for_pixel(void* display, std::uint64_t window, int x, int y, std::uint32_t rgb,
                    std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (pixel(display, window, x, y) != rgb) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Sends the message a window manager sends when the user closes a window, so the program goes
// through its own closing steps instead of being killed.
void request_close(void* display, std::uint64_t window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy(display), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy(display), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy(display), window, False, NoEventMask, &event);
  // Xlib buffers requests; without the flush the message could sit here while the test waits for
  // the program to end.
  XFlush(dpy(display));
}

// The key is a name xdotool knows, such as "Escape". Waiting for xdotool means the key has been
// sent on return, not that the program has handled it.
void press_key(const std::string& display_name, std::uint64_t window, const std::string& key) {
  ChildProcess xdotool = spawn({"xdotool", "key", "--window", std::to_string(window), key}, {{"DISPLAY", display_name}}, {});
  if (xdotool.running()) (void)xdotool.wait();
}

// Takes coordinates relative to the window. Moving and pressing are two separate runs, and the
// press names no window, so it lands wherever the pointer stands.
void click(const std::string& display_name, std::uint64_t window, int x, int y) {
  const std::string id = std::to_string(window);
  ChildProcess move = spawn({"xdotool", "mousemove", "--window", id, std::to_string(x), std::to_string(y)},
                            {{"DISPLAY", display_name}}, {});
  if (move.running()) (void)move.wait();
  // The toolkit reads the pointer's place once a frame: give the window one to see it there first.
  std::this_thread::sleep_for(150ms);
  ChildProcess press = spawn({"xdotool", "click", "1"}, {{"DISPLAY", display_name}}, {});
  if (press.running()) (void)press.wait();
}

// The text is one argument and passes through no shell, so spaces and quotes arrive as they are.
void type_text(const std::string& display_name, std::uint64_t window, const std::string& text) {
  ChildProcess xdotool = spawn({"xdotool", "type", "--window", std::to_string(window), text}, {{"DISPLAY", display_name}}, {});
  if (xdotool.running()) (void)xdotool.wait();
}

// Allows a difference of 24 per channel, since smoothed text rarely has the exact colour. For
// 0x5AA8FF, which is (90, 168, 255), a pixel of (70, 150, 240) matches and (60, 168, 255) does
// not.
bool region_holds(void* display, std::uint64_t window, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  const int want[3] = {static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF)};
  return region_has(display, window, x0, y0, x1, y1, [&](int r, int g, int b) {
    return std::abs(r - want[0]) <= 24 && std::abs(g - want[1]) <= 24 && std::abs(b - want[2]) <= 24;
  });
}

// Both corners belong to the rectangle, hence the + 1 in the sizes: x0 = 10 and x1 = 19 make 10
// columns. Returns false when the image cannot be fetched.
bool region_has(void* display, std::uint64_t window, int x0, int y0, int x1, int y1,
                const std::function<bool(int, int, int)>& wanted) {
  // One image of the whole rectangle: every point is looked at, since thin text has few pixels near its colour.
  XImage* image = XGetImage(dpy(display), window, x0, y0, x1 - x0 + 1, y1 - y0 + 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  auto channel = [](unsigned long value, unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<int>((value >> shift) & mask);
  };
  bool found = false;
  // Coordinates in the image start at 0, not at x0 and y0. Both loops test found, so the search
  // stops at the first match.
  for (int y = 0; y <= y1 - y0 && !found; ++y)
    for (int x = 0; x <= x1 - x0 && !found; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      const int got[3] = {channel(value, image->red_mask), channel(value, image->green_mask),
                          channel(value, image->blue_mask)};
      found = wanted(got[0], got[1], got[2]);
    }
  XDestroyImage(image);
  return found;
}

// The caller reads the old colour with pixel() before the action that should change it, and passes
// it as from.
bool wait_for_pixel_change(void* display, std::uint64_t window, int x, int y, std::uint32_t from,
                           std::chrono::milliseconds limit) {
  return wait_until([&] { return pixel(display, window, x, y) != from; }, limit);
}

bool wait_for_focus(void* display, std::uint64_t window, std::chrono::milliseconds limit) {
  return wait_until(
      [&] {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(dpy(display), &focused, &revert);
        // The window itself must hold the focus; a focused child window does not count.
        return focused == window;
      },
      limit);
}

// Checks the condition before the clock, so it is evaluated at least once and can succeed even
// with a limit of zero. It runs about every 50 ms and should be cheap and repeatable.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Does nothing unless BROSK_SCREENSHOTS names a folder. The name is given without its ending, as
// ".png" is added here.
void save_screenshot(const std::string& display_name, std::uint64_t window, const std::string& name) {
  const char* folder = std::getenv("BROSK_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return;
  ChildProcess import = spawn({"import", "-window", std::to_string(window), std::string(folder) + "/" + name + ".png"},
                              {{"DISPLAY", display_name}}, {});
  if (import.running()) (void)import.wait();
}

}  // namespace brosk::test
