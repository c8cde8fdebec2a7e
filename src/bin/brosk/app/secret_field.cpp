/*
 * Draws single-line input fields that edit the caller's own storage, with resize callbacks handing
 * over larger buffers while the user types, and clears the toolkit's copies afterwards.
 * secret_field raises a flag that wipe_toolkit_secrets lowers, so a caller can ask whether a wipe
 * is due. The allocator pair covers blocks the toolkit frees by itself in the meantime.
 */
#include "bin/brosk/app/secret_field.hpp"

#include <imgui_internal.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "bin/brosk/look/fonts.hpp"
#include "core/wipe.hpp"

namespace brosk {
namespace {

// One flag for the whole process, without a lock, so drawing and wiping belong on the same thread.
bool secrets_drawn = false;

// Growing may move the storage, so the toolkit is handed the address to go on writing to.
int grow_secret(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackResize) return 0;
  auto* text = static_cast<SecretText*>(data->UserData);
  data->Buf = text->edit_buffer(static_cast<std::size_t>(data->BufSize));
  return 0;
}

// BufTextLen leaves out the terminator, which std::string keeps by itself after the resize.
int grow_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag != ImGuiInputTextFlags_CallbackResize) return 0;
  auto* text = static_cast<std::string*>(data->UserData);
  text->resize(static_cast<std::size_t>(data->BufTextLen));
  data->Buf = text->data();
  return 0;
}

// Covers the capacity, not just the size, because deleted characters can still lie past the end.
template <class T>
void wipe_vector(ImVector<T>& vector) {
  if (vector.Data != nullptr) secure_wipe(vector.Data, static_cast<std::size_t>(vector.Capacity) * sizeof(T));
}

void* wiping_alloc(std::size_t size, void*) { return std::malloc(size); }
// The toolkit passes no size when it frees, so the heap is asked for the block's usable size; that
// also covers slack beyond the requested bytes.
void wiping_free(void* pointer, void*) {
  if (pointer == nullptr) return;
  secure_wipe(pointer, malloc_usable_size(pointer));
  std::free(pointer);
}

struct FieldStyle {
  explicit FieldStyle(const FieldLook& look) {
    ImFont* font = find_font(FontFamily::Proportional, look.text_size);
    if (font != nullptr) ImGui::PushFont(font);
    pushed_font = font != nullptr;
    // With the default look, a 15.5 font in a height of 38 gets margins of (38 - 15.5) / 2 =
    // 11.25, which beats the minimum of 9.
    const float line = font != nullptr ? font->FontSize : ImGui::GetFontSize();
    // The toolkit's field is as high as its text and two margins: the margins stretch to the asked height.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(look.margins.x, std::max(look.margins.y, (look.height - line) * 0.5f)));
    ImGui::SetNextItemWidth(look.width);
  }
  ~FieldStyle() {
    ImGui::PopStyleVar();
    if (pushed_font) ImGui::PopFont();
  }
  bool pushed_font = false;
};

}  // namespace

FieldResult secret_field(const char* id, SecretText& text, bool shown, const FieldLook& look, bool take_focus) {
  secrets_drawn = true;
  FieldStyle style(look);
  if (take_focus) ImGui::SetKeyboardFocusHere();
  char* buffer = text.edit_buffer(16);
  ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_NoUndoRedo;
  if (!shown) flags |= ImGuiInputTextFlags_Password;
  FieldResult result;
  result.changed =
      ImGui::InputText(id, buffer, text.edit_capacity(), flags, grow_secret, &text);
  text.take_edit();
  result.lost_focus = ImGui::IsItemDeactivated();
  return result;
}

FieldResult text_field(const char* id, std::string& text, const FieldLook& look, bool take_focus,
                       const char* placeholder) {
  FieldStyle style(look);
  if (take_focus) ImGui::SetKeyboardFocusHere();
  FieldResult result;
  const ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
  // The size passed counts the terminator, hence capacity plus one.
  if (placeholder != nullptr)
    result.changed = ImGui::InputTextWithHint(id, placeholder, text.data(), text.capacity() + 1, flags, grow_string, &text);
  else
    result.changed = ImGui::InputText(id, text.data(), text.capacity() + 1, flags, grow_string, &text);
  // Text written through the raw pointer does not change the string's length, so the length is
  // taken from the terminator.
  text.resize(std::strlen(text.c_str()));
  result.lost_focus = ImGui::IsItemDeactivated();
  return result;
}

bool toolkit_holds_secrets() { return secrets_drawn; }

void wipe_toolkit_secrets() {
  secrets_drawn = false;
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  ImGuiInputTextState& state = context->InputTextState;
  wipe_vector(state.TextW);
  wipe_vector(state.TextA);
  wipe_vector(state.InitialTextA);
  state.CurLenW = state.CurLenA = 0;
  secure_wipe(&state.Stb, sizeof state.Stb);
  wipe_vector(ImGui::GetIO().InputQueueCharacters);
  ImGui::GetIO().InputQueueCharacters.resize(0);
  // Compares with state.ID, so it has to run before that is zeroed.
  if (context->ActiveId != 0 && context->ActiveId == state.ID) ImGui::ClearActiveID();
  state.ID = 0;
}

void install_wiping_allocator() { ImGui::SetAllocatorFunctions(wiping_alloc, wiping_free, nullptr); }

}  // namespace brosk
