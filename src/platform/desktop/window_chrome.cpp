/*
 * Carries out window requests as X11 calls on a display connection that it borrows and never
 * closes. Dark mode becomes a text property, set through the same method that callers use for
 * their own labels. A null display makes every request return false. Requests are flushed at once,
 * because Xlib would otherwise hold them in its output buffer.
 */
#include "platform/desktop/window_chrome.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

namespace brosk {
namespace {

class X11WindowChrome final : public WindowChrome {
 public:
  explicit X11WindowChrome(NativeWindow window)
      : display_(static_cast<Display*>(window.display)), window_(static_cast<Window>(window.window)) {}

  bool set_title_bar_attribute(TitleBarAttribute attribute, std::uint32_t value) override {
    switch (attribute) {
      case TitleBarAttribute::DarkMode:
      case TitleBarAttribute::DarkModeFallback:
        // Any nonzero value means dark; 0 writes "light" explicitly instead of removing the
        // property.
        return set_text_property("_GTK_THEME_VARIANT", value != 0 ? "dark" : "light");
      case TitleBarAttribute::CaptionColor:
      case TitleBarAttribute::BorderColor:
      case TitleBarAttribute::TextColor:
        return false;
    }
    return false;
  }

  bool bring_to_front() override {
    if (display_ == nullptr) return false;
    XRaiseWindow(display_, window_);
    // The EWMH request for activation, marked as coming from an application (source 1).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = CurrentTime;
    // Window managers listen for such requests on the root window with these event masks, so the
    // message goes there and names its target in xclient.window.
    const Status sent = XSendEvent(display_, DefaultRootWindow(display_), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
    return sent != 0;
  }

  bool set_text_property(std::string_view name, std::string_view value) override {
    if (display_ == nullptr) return false;
    const std::string atom_name(name);
    const Atom property = XInternAtom(display_, atom_name.c_str(), False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    // Format 8 makes the length a count of bytes, so the value needs no terminating zero. The call
    // only queues the request: true means it was sent, not that the server accepted it.
    XChangeProperty(display_, window_, property, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    XFlush(display_);
    return true;
  }

 private:
  Display* display_;
  Window window_;
};

}  // namespace

std::unique_ptr<WindowChrome> x11_window_chrome(NativeWindow window) {
  return std::make_unique<X11WindowChrome>(window);
}

}  // namespace brosk
