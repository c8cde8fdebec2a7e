// The second painter: an SDL window drawn by SDL's own renderer.
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <backends/imgui_impl_sdl.h>

#include <cstring>
#include <string>

#include "bin/brosk/app/frame_loop.hpp"
#include "bin/brosk/app/logo.hpp"
#include "bin/brosk/app/secret_field.hpp"
#include "bin/brosk/app/sdl_painter.hpp"
#include "bin/brosk/app/shells.hpp"
#include "bin/brosk/app/window_settings.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/theme.hpp"
#include "platform/desktop/window_chrome.hpp"

// Last: the window-manager header brings X11's macros (None, Status, …), which would clash with names above.
#include <SDL2/SDL_syswm.h>

namespace brosk {
namespace {

// Must run right after the failed call: later SDL calls, SDL_Quit among them, may change the
// stored error text.
std::string sdl_error(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// Connects the frame loop to SDL. It owns none of the window, renderer and painter, which must
// outlive it.
class SdlDriver final : public ShellDriver {
 public:
  SdlDriver(SDL_Window* window, SDL_Renderer* renderer, SdlPainter& painter, std::uint32_t wake_event)
      : window_(window), renderer_(renderer), painter_(painter), wake_event_(wake_event) {}

  // Waits for one event, then drains the queue, so that a burst of input leads to one frame. No
  // timeout means waiting without limit, and zero only polls. A wake event ends the wait but does
  // not count as input.
  bool wait_events(std::optional<double> timeout) override {
    SDL_Event event;
    // Rounds up to whole milliseconds so that the wait does not end just before the instant it is
    // for: 0.0101 s gives 11, not 10.
    const int milliseconds = timeout ? static_cast<int>(*timeout * 1000.0 + 0.999) : -1;
    bool input = false;
    if (milliseconds != 0 && SDL_WaitEventTimeout(&event, milliseconds) != 0) input |= take(event);
    while (SDL_PollEvent(&event) != 0) input |= take(event);
    return input;
  }
  bool close_requested() override { return close_requested_; }
  void clear_close_request() override { close_requested_ = false; }
  void focus() override { SDL_RaiseWindow(window_); }
  // The logged keys go in after the backend's update and before ImGui::NewFrame, which is where
  // the toolkit processes its input for the frame.
  void begin_frame() override {
    ImGui_ImplSDL2_NewFrame();
    feed_key_log(keys_);
    ImGui::NewFrame();
  }
  bool input_pending() const override { return keys_.pending(); }
  void end_frame() override {
    ImGui::Render();
    const auto clear = background_color();
    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128, where plain truncation would give
    // 127.
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(clear[0] * 255.0f + 0.5f),
                           static_cast<Uint8>(clear[1] * 255.0f + 0.5f), static_cast<Uint8>(clear[2] * 255.0f + 0.5f),
                           255);
    SDL_RenderClear(renderer_);
    painter_.render(*ImGui::GetDrawData());
    SDL_RenderPresent(renderer_);
  }

 private:
  // Hands an event to the toolkit; true when it needs a frame.
  bool take(const SDL_Event& event) {
    if (event.type == wake_event_) return false;
    // The keyboard goes through the log, not straight to the toolkit.
    if (event.type == SDL_KEYDOWN) {
      // The system's repeated key-downs are dropped; the log gets one press and one release per
      // keystroke.
      if (event.key.repeat == 0) keys_.pressed(event.key.keysym.scancode);
    } else if (event.type == SDL_KEYUP) {
      keys_.released(event.key.keysym.scancode);
    } else if (event.type == SDL_TEXTINPUT) {
      const char* text = event.text.text;
      // One event may carry several characters of one or more UTF-8 bytes each. The decoder
      // returns the number of bytes it used, which moves the pointer on to the next character.
      while (*text != '\0') {
        unsigned int c = 0;
        text += ImTextCharFromUtf8(&c, text, nullptr);
        keys_.character(c);
      }
    } else {
      ImGui_ImplSDL2_ProcessEvent(&event);
    }
    // Closing only sets a flag, which stays set until clear_close_request; the loop decides what
    // happens to the window.
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
      close_requested_ = true;
    return true;
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SdlPainter& painter_;
  std::uint32_t wake_event_;
  bool close_requested_ = false;
  // Each modifier is a left and right pair, in the order Ctrl, Shift, Alt, Super.
  KeyLog keys_{KeyLog::Modifiers{{SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
                                 {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
                                 {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},
                                 {SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI}}};
};

// Gives nothing unless SDL runs on X11, for example under Wayland. SDL requires the version to be
// filled in before the query.
std::optional<NativeWindow> native_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return NativeWindow{info.info.x11.display, static_cast<std::uint64_t>(info.info.x11.window)};
}

}  // namespace

// Runs the window from SDL_Init to SDL_Quit and returns once the loop has ended. Each early
// failure first undoes what was set up before it, then returns the error text.
std::expected<void, std::string> run_sdl_window(LaunchMode mode, const WindowEnvironment& environment) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(sdl_error("the video system cannot be used"));
  const char* driver_name = SDL_GetCurrentVideoDriver();
  // These drivers start without error but show nothing, so they count as a failure here.
  if (driver_name == nullptr || std::strcmp(driver_name, "offscreen") == 0 || std::strcmp(driver_name, "dummy") == 0) {
    std::string error = std::string("the video driver ") + (driver_name ? driver_name : "(none)") + " shows no window";
    SDL_Quit();
    return std::unexpected(error);
  }
  const WindowSettings settings = window_settings(mode);
  // Stays hidden until the app and the font texture are ready, so a failure before that never
  // shows an empty window.
  SDL_Window* window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        settings.width, settings.height, SDL_WINDOW_HIDDEN);
  if (window == nullptr) {
    std::string error = sdl_error("the window cannot be created");
    SDL_Quit();
    return std::unexpected(error);
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // A second try with no requirements lets SDL pick any renderer, a software one included.
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    std::string error = sdl_error("the renderer cannot be created");
    SDL_DestroyWindow(window);
    SDL_Quit();
    return std::unexpected(error);
  }
  // The surface only refers to the logo's pixels, and SDL copies them for the icon, so it can be
  // freed at once. Without a surface the window just has no icon.
  if (SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(logo_pixels().data()), logo_size,
                                                             logo_size, 32, logo_size * 4, SDL_PIXELFORMAT_ABGR8888)) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }

  // Comes before CreateContext, so that it is in place for the context's first allocations.
  install_wiping_allocator();
  ImGuiContext* context = ImGui::CreateContext();
  // Null names keep the toolkit from writing its settings and log files.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::GetIO().LogFilename = nullptr;
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  const std::uint32_t wake_event = SDL_RegisterEvents(1);

  std::expected<void, std::string> result;
  {
    // The block around these objects ends before the renderer is destroyed, so the painter can
    // still free its textures.
    SdlPainter painter(renderer);
    SdlDriver driver(window, renderer, painter, wake_event);
    ShellControl control(driver);
    CreationContext creation;
    creation.context = context;
    creation.window = native_window(window);
    creation.control = &control;
    creation.make_texture = [&painter](const std::uint8_t* pixels, int width, int height) {
      return painter.make_texture(pixels, width, height);
    };
    creation.fonts = environment.fonts;
    creation.integration = environment.integration;
    creation.start_job = environment.start_job;
    // Comes before upload_fonts, which needs the fonts to be in the atlas. `mode` is moved away
    // here; the window settings were taken from it earlier.
    std::unique_ptr<App> app = create_app(creation, std::move(mode));
    if (!painter.upload_fonts()) {
      result = std::unexpected(sdl_error("the font texture cannot be made"));
    } else {
      if (creation.window) x11_window_chrome(*creation.window)->set_text_property("_BROSK_PAINTER", "SDL");
      // May run on whichever thread requests a frame. SDL_PushEvent can be called from any thread,
      // and the event ends the wait in wait_events.
      creation.redraw.attach([wake_event] {
        SDL_Event event{};
        event.type = wake_event;
        SDL_PushEvent(&event);
      });
      SDL_ShowWindow(window);
      run_frame_loop(*app, driver, control);
      // After this, requests from threads still running push no more events, so none reaches SDL
      // once it has shut down.
      creation.redraw.detach();
    }
    // The app goes first, while the painter, driver and control it was given access to still
    // exist.
    app.reset();
  }
  // The backend and the fonts are released while the context still exists, then the context, and
  // SDL's own objects last.
  ImGui_ImplSDL2_Shutdown();
  release_fonts(context);
  ImGui::DestroyContext(context);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return result;
}

}  // namespace brosk
