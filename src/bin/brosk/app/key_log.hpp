// The keyboard's events in the order they came, handed to the toolkit a frame at a time. The toolkit reads
// the keys' state once a frame, so a key pressed and released between two frames, or typed twice, or text
// typed after Enter in the same batch, would otherwise be lost or land in the wrong field. Each frame takes
// the events up to the second press of a key that is not a modifier, or up to the release of a key
// pressed in the same frame; the rest waits for the next frame, which the shell draws at once.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace brosk {

class KeyLog {
 public:
  // The shell's codes of the modifier keys (left and right), which never end a frame's share.
  struct Modifiers {
    std::vector<int> ctrl, shift, alt, super;
  };
  // What a frame's share is applied to: the toolkit's key table, modifier flags and character queue.
  struct Target {
    bool* keys_down = nullptr;
    int key_count = 0;
    bool* ctrl = nullptr;
    bool* shift = nullptr;
    bool* alt = nullptr;
    bool* super = nullptr;
    void (*add_character)(unsigned int, void*) = nullptr;
    void* context = nullptr;
  };

  explicit KeyLog(Modifiers modifiers) : modifiers_(std::move(modifiers)) {}

  void pressed(int key) { events_.push_back({Kind::Press, key}); }
  void released(int key) { events_.push_back({Kind::Release, key}); }
  void character(unsigned int code_point) { events_.push_back({Kind::Character, static_cast<int>(code_point)}); }

  // Before the toolkit's frame: applies this frame's share. Keys outside the table are dropped.
  void before_new_frame(const Target& target);
  // Whether events wait for a later frame.
  bool pending() const { return !events_.empty(); }

 private:
  enum class Kind { Press, Release, Character };
  struct Event {
    Kind kind;
    int value;
  };
  bool is_modifier(int key) const;
  std::deque<Event> events_;
  Modifiers modifiers_;
};

// A screen that moves the keyboard focus asks for this: the toolkit moves it only in the next frame, so
// that frame takes nothing of the log, and what was typed after the move lands in the newly focused field.
// Window thread only.
void hold_keys_for_one_frame();
// Whether a hold was asked for since the last call (the shell's feed asks this once a frame).
bool take_key_hold();

}  // namespace brosk
