// The first painter: a GLFW window with an OpenGL 3 context.
#include <GL/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <string>

#include "bin/brosk/app/frame_loop.hpp"
#include "bin/brosk/app/logo.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/app/shells.hpp"
#include "bin/brosk/app/window_settings.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/theme.hpp"
#include "platform/desktop/window_chrome.hpp"

// Last: the native header brings X11's macros (None, Status, …), which would clash with names above.
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace brosk {
namespace {

// GLFW's error callback carries no user pointer, so the text is kept here, outside any object, for
// glfw_error to append.
std::string last_glfw_error;

void remember_error(int, const char* description) { last_glfw_error = description != nullptr ? description : ""; }

// Gives the bare sentence when GLFW reported nothing, otherwise the sentence, a colon and GLFW's
// own text.
std::string glfw_error(const char* what) {
  return last_glfw_error.empty() ? std::string(what) : std::string(what) + ": " + last_glfw_error;
}

// Connects GLFW's events to the shared loop. Callbacks run inside wait_events and raise input_,
// while keys and characters also go into keys_; begin_frame hands those to the toolkit and
// end_frame paints. GLFW holds a raw pointer to this object, so it must stay at one address for as
// long as events are processed.
class GlfwDriver final : public ShellDriver {
 public:
  explicit GlfwDriver(GLFWwindow* window) : window_(window) {
    // Set before any callback is installed, because each of them reaches the driver through this
    // pointer.
    glfwSetWindowUserPointer(window, this);
    // Installed before the toolkit's own callbacks, which chain to these.
    glfwSetMouseButtonCallback(window, [](GLFWwindow* w, int, int, int) { of(w)->input_ = true; });
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double, double) { of(w)->input_ = true; });
    glfwSetScrollCallback(window, [](GLFWwindow* w, double, double) { of(w)->input_ = true; });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { of(w)->input_ = true; });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { of(w)->input_ = true; });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { of(w)->input_ = true; });
    glfwSetWindowCloseCallback(window, [](GLFWwindow* w) { of(w)->input_ = true; });
  }

  // The keyboard goes through the log, not straight to the toolkit: called after the toolkit's backend
  // has installed its callbacks, these replace its key and character callbacks.
  void take_keyboard() {
    glfwSetKeyCallback(window_, [](GLFWwindow* w, int key, int, int action, int) {
      of(w)->input_ = true;
      // A key repeat matches neither action: it asks for a frame but leaves the log's key state
      // alone.
      if (action == GLFW_PRESS) of(w)->keys_.pressed(key);
      if (action == GLFW_RELEASE) of(w)->keys_.released(key);
    });
    glfwSetCharCallback(window_, [](GLFWwindow* w, unsigned c) {
      of(w)->input_ = true;
      of(w)->keys_.character(c);
    });
  }

  bool wait_events(std::optional<double> timeout) override {
    // No timeout sleeps until an event comes, a positive one sleeps at most that long, and zero
    // just collects what is waiting. The loop clamps overdue redraws to 0, so they take the
    // polling branch.
    if (!timeout)
      glfwWaitEvents();
    else if (*timeout > 0.0)
      glfwWaitEventsTimeout(*timeout);
    else
      glfwPollEvents();
    const bool input = input_;
    // Reset after reading, so that one event is reported to the loop once.
    input_ = false;
    return input;
  }
  bool close_requested() override { return glfwWindowShouldClose(window_) != 0; }
  void clear_close_request() override { glfwSetWindowShouldClose(window_, GLFW_FALSE); }
  void focus() override { glfwFocusWindow(window_); }
  void begin_frame() override {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    // The log must write its keys and characters before ImGui::NewFrame, which turns them into
    // this frame's input.
    feed_key_log(keys_);
    ImGui::NewFrame();
  }
  bool input_pending() const override { return keys_.pending(); }
  void end_frame() override {
    ImGui::Render();
    int width = 0, height = 0;
    // The viewport needs pixels, and on a scaled display the framebuffer can be larger than the
    // window size.
    glfwGetFramebufferSize(window_, &width, &height);
    glViewport(0, 0, width, height);
    const auto clear = background_color();
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window_);
  }

 private:
  static GlfwDriver* of(GLFWwindow* window) { return static_cast<GlfwDriver*>(glfwGetWindowUserPointer(window)); }
  GLFWwindow* window_;
  // Starts as true, so the first wait_events reports input even if no callback has run.
  bool input_ = true;
  KeyLog keys_{KeyLog::Modifiers{{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
                                 {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
                                 {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
                                 {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}}};
};

// Expects tightly packed RGBA pixels, four bytes each, and a current OpenGL context. Returns
// nullopt when no texture name could be made.
std::optional<TextureId> make_gl_texture(const std::uint8_t* pixels, int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return std::nullopt;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Only level 0 is uploaded, and the default minifying filter needs mipmaps; without this line
  // the texture would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The texture's number itself is stored in the id, not an address. run_glfw_window casts it back
  // the same way to delete the logo.
  return reinterpret_cast<TextureId>(static_cast<std::uintptr_t>(texture));
}

void centre_on_primary_monitor(GLFWwindow* window, int width, int height) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
  if (mode == nullptr) return;
  int x = 0, y = 0;
  glfwGetMonitorPos(monitor, &x, &y);
  // The monitor's own origin is added, so a primary monitor that does not start at 0 works too:
  // origin 1920, width 1920 and a window of 600 give x = 1920 + 660 = 2580.
  glfwSetWindowPos(window, x + (mode->width - width) / 2, y + (mode->height - height) / 2);
}

}  // namespace

// Blocks until the window closes. An error means the window never ran, and the text says which
// stage failed.
std::expected<void, std::string> run_glfw_window(LaunchMode mode, const WindowEnvironment& environment) {
  // Keeps the text of an earlier attempt out of this one's errors.
  last_glfw_error.clear();
  glfwSetErrorCallback(remember_error);
  if (glfwInit() != GLFW_TRUE) return std::unexpected(glfw_error("the window system cannot be used"));
  const WindowSettings settings = window_settings(mode);
  glfwDefaultWindowHints();
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
  glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
  // The window stays hidden while it is placed and the app is built, and glfwShowWindow reveals it
  // just before the loop.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  glfwWindowHint(GLFW_DEPTH_BITS, 0);
  glfwWindowHint(GLFW_STENCIL_BITS, 0);
  glfwWindowHint(GLFW_SAMPLES, 0);
  glfwWindowHintString(GLFW_X11_CLASS_NAME, "brosk");
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "brosk");
  GLFWwindow* window = glfwCreateWindow(settings.width, settings.height, settings.title.c_str(), nullptr, nullptr);
  if (window == nullptr) {
    // The message is put together before glfwTerminate, so it holds the reason for the failed
    // creation.
    std::string error = glfw_error("the OpenGL 3 window cannot be created");
    glfwTerminate();
    return std::unexpected(error);
  }
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  centre_on_primary_monitor(window, settings.width, settings.height);
  // GLFWimage wants a non-const pointer, though GLFW only reads the pixels and copies them before
  // returning.
  GLFWimage icon{logo_size, logo_size, const_cast<unsigned char*>(logo_pixels().data())};
  glfwSetWindowIcon(window, 1, &icon);

  GlfwDriver driver(window);
  // Must come before CreateContext: toolkit memory has to be freed by the same pair of functions
  // that allocated it.
  install_wiping_allocator();
  ImGuiContext* context = ImGui::CreateContext();
  // Null names keep the toolkit from writing its settings and log files.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  if (!ImGui_ImplGlfw_InitForOpenGL(window, true) || !ImGui_ImplOpenGL3_Init("#version 130")) {
    ImGui::DestroyContext(context);
    glfwDestroyWindow(window);
    glfwTerminate();
    return std::unexpected(std::string("the OpenGL 3 painter cannot be started"));
  }
  driver.take_keyboard();

  ShellControl control(driver);
  CreationContext creation;
  creation.context = context;
  // Without an X11 display creation.window stays empty, and the window property below is skipped.
  if (Display* display = glfwGetX11Display(); display != nullptr)
    creation.window = NativeWindow{display, static_cast<std::uint64_t>(glfwGetX11Window(window))};
  creation.control = &control;
  creation.make_texture = make_gl_texture;
  creation.fonts = environment.fonts;
  creation.integration = environment.integration;
  creation.start_job = environment.start_job;
  // mode is moved from here; the window settings were taken from it earlier.
  std::unique_ptr<App> app = create_app(creation, std::move(mode));
  if (creation.window) x11_window_chrome(*creation.window)->set_text_property("_BROSK_PAINTER", "OpenGL");
  // The empty event wakes a sleeping wait and may be posted from any thread. It raises no input
  // flag, so a frame follows only if a redraw is due.
  creation.redraw.attach([] { glfwPostEmptyEvent(); });
  glfwShowWindow(window);

  run_frame_loop(*app, driver, control);

  // Detached before the teardown, so that no late redraw request calls into GLFW after it has
  // ended.
  creation.redraw.detach();
  if (app->logo) {
    const GLuint texture = static_cast<GLuint>(reinterpret_cast<std::uintptr_t>(*app->logo));
    // Deleted while the app still holds the id and the OpenGL context is current.
    glDeleteTextures(1, &texture);
  }
  // The teardown runs from user to owner: the app, the toolkit's backends, the fonts, the toolkit
  // context, then the window with its OpenGL context.
  app.reset();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  release_fonts(context);
  ImGui::DestroyContext(context);
  glfwDestroyWindow(window);
  glfwTerminate();
  return {};
}

}  // namespace brosk
