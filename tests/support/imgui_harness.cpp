/*
 * Drives the GUI toolkit frame by frame with no window or renderer behind it. Tests first put
 * input into the IO state and the key log, then run a frame; raw_frame is the one path by which
 * frames are built, and the other frame helpers and click go through it. The colour and window
 * queries then read what the frame left in the toolkit's own structures, so they mean something
 * only after a frame has run.
 */
#include "support/imgui_harness.hpp"

#include <imgui_internal.h>

#include "bin/brosk/app/frame_loop.hpp"
#include "bin/brosk/look/fonts.hpp"
#include "bin/brosk/look/theme.hpp"

namespace brosk::test {

ImGuiHarness::ImGuiHarness(FontLocator& fonts, ImVec2 display)
    : keys_(KeyLog::Modifiers{{341, 345}, {340, 344}, {342, 346}, {343, 347}}) {
  context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // With a file name set, the toolkit would load and save window positions in the working folder,
  // and one test could change the layout of the next.
  io.IniFilename = nullptr;
  io.DisplaySize = display;
  // A fixed step makes everything timed, such as key repeat, depend on the number of frames and
  // not on how fast the machine is.
  io.DeltaTime = 1.0f / 60.0f;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  const std::pair<ImGuiKey, int> map[] = {
      {ImGuiKey_Tab, 258},       {ImGuiKey_LeftArrow, 263}, {ImGuiKey_RightArrow, 262}, {ImGuiKey_UpArrow, 265},
      {ImGuiKey_DownArrow, 264}, {ImGuiKey_PageUp, 266},    {ImGuiKey_PageDown, 267},   {ImGuiKey_Home, 268},
      {ImGuiKey_End, 269},       {ImGuiKey_Insert, 260},    {ImGuiKey_Delete, 261},     {ImGuiKey_Backspace, 259},
      {ImGuiKey_Space, 32},      {ImGuiKey_Enter, 257},     {ImGuiKey_Escape, 256},     {ImGuiKey_KeyPadEnter, 335},
      {ImGuiKey_A, 65},          {ImGuiKey_C, 67},          {ImGuiKey_V, 86},           {ImGuiKey_X, 88},
      {ImGuiKey_Y, 89},          {ImGuiKey_Z, 90}};
  for (const auto& [imgui_key, code] : map) io.KeyMap[imgui_key] = code;
  install_fonts(context_, fonts);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Asking for the pixels is what builds the font atlas, which NewFrame insists on; the pixels
  // themselves are not used. The fonts must be installed before this.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  apply_theme(context_, 2, [] { return std::nullopt; });
}

ImGuiHarness::~ImGuiHarness() {
  release_fonts(context_);
  ImGui::DestroyContext(context_);
}

void ImGuiHarness::pointer(float x, float y, bool down) {
  ImGui::GetIO().MousePos = ImVec2(x, y);
  ImGui::GetIO().MouseDown[0] = down;
}

void ImGuiHarness::tap(int key) {
  keys_.pressed(key);
  keys_.released(key);
}

void ImGuiHarness::type(std::string_view text) {
  // Steps by whole UTF-8 characters: "é" takes two bytes but gives one character event. "a" is
  // sent with key 65, while "A", "1" or "é" go with key 70.
  for (std::size_t i = 0; i < text.size();) {
    unsigned int c = 0;
    i += static_cast<std::size_t>(ImTextCharFromUtf8(&c, text.data() + i, text.data() + text.size()));
    // Any key of the table stands for the character's own key.
    const int code = c < 128 && c >= 'a' && c <= 'z' ? static_cast<int>(c - 'a' + 'A') : 70;
    keys_.pressed(code);
    keys_.character(c);
    keys_.released(code);
  }
}

void ImGuiHarness::raw_frame(const std::function<void()>& body) {
  // Must come before NewFrame, which turns the IO state into this frame's key presses and
  // releases.
  feed_key_log(keys_);
  ImGui::NewFrame();
  body();
  ImGui::Render();
}

void ImGuiHarness::frame(const std::function<void()>& body) {
  raw_frame([&] {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
    ImGui::Begin("harness", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    // Begin has already taken the padding, so popping it here keeps it from windows that the body
    // opens.
    ImGui::PopStyleVar();
    body();
    // The window owns this list and only the pointer is kept. A direct raw_frame does not update
    // it.
    last_list_ = ImGui::GetWindowDrawList();
    ImGui::End();
  });
}

void ImGuiHarness::frames_until_keys_done(const std::function<void()>& body, int limit) {
  // The body runs at least once, even with nothing pending, and at most limit + 1 times.
  for (int i = 0; i < limit && keys_.pending(); ++i) raw_frame(body);
  raw_frame(body);  // the last share's releases
}

// Compares packed vertex colours exactly. Child windows have draw lists of their own, which this
// does not look at.
bool ImGuiHarness::drew_color(Rgba color) const {
  if (last_list_ == nullptr) return false;
  const ImU32 wanted = to_draw_color(color);
  for (const ImDrawVert& v : last_list_->VtxBuffer)
    if (v.col == wanted) return true;
  return false;
}

bool ImGuiHarness::drew_color_in(const char* name, Rgba color) const {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  if (window == nullptr) return false;
  const ImU32 wanted = to_draw_color(color);
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    // Takes the named window and its direct children; a child of a child is passed over.
    if (w != window && w->ParentWindow != window) continue;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer)
      if (v.col == wanted) return true;
  }
  return false;
}

ImVec2 ImGuiHarness::window_pos(const char* name) const {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr ? window->Pos : ImVec2();
}

ImVec2 ImGuiHarness::window_size(const char* name) const {
  ImGuiWindow* window = ImGui::FindWindowByName(name);
  return window != nullptr ? window->Size : ImVec2();
}

void click(ImGuiHarness& harness, float x, float y, const std::function<void()>& body) {
  // The toolkit sees a press or release as a change between two frames, so each state needs its
  // own frame. The first one, with the button up, lets the widget become hovered and makes the
  // next a new press.
  harness.pointer(x, y, false);
  harness.raw_frame(body);
  harness.pointer(x, y, true);
  harness.raw_frame(body);
  harness.pointer(x, y, false);
  harness.raw_frame(body);
}

}  // namespace brosk::test
