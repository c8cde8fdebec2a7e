// The single-line text field of a password, editing our wiped text in place, and the wiping of the
// toolkit's own copies of what was typed.
#pragma once

#include <imgui.h>

#include "bin/brosk/worker/secret_text.hpp"

namespace brosk {

struct FieldLook {
  float width = 0, height = 38;
  float text_size = 15.5f;
  ImVec2 margins{10, 9};  // inner margins left/right and top/bottom
};

struct FieldResult {
  bool changed = false;     // the text changed in this frame
  bool lost_focus = false;  // the field gave up the keyboard focus in this frame
};

// A field on the text (the toolkit writes into the text's own buffer, never into one of its own that
// outlives the edit), masked unless `shown`, without undo and redo. `take_focus` gives it the keyboard
// focus. Marks the frame as one that handled a secret (see wipe_toolkit_secrets).
FieldResult secret_field(const char* id, SecretText& text, bool shown, const FieldLook& look, bool take_focus);

// A plain text field of the same look on a string (the archive name, a custom size).
FieldResult text_field(const char* id, std::string& text, const FieldLook& look, bool take_focus,
                       const char* placeholder = nullptr);

// Whether a secret field was drawn since the last wipe.
bool toolkit_holds_secrets();
// Overwrites with zeros what the toolkit keeps of the edited text (its edit state, its undo store, its
// queued characters) and makes it forget the active field. Call when a screen with secret fields is
// left, on the window thread of the current context.
void wipe_toolkit_secrets();

// Makes the toolkit's allocations wipe their memory when they are freed, so that no buffer it grew while
// a password was edited returns to the heap readable. Call once, before the first context is made.
void install_wiping_allocator();

}  // namespace brosk
