#include "bin/brosk/app/key_log.hpp"

#include <algorithm>
#include <utility>

namespace brosk {
namespace {

bool any_down(const std::vector<int>& keys, const bool* down, int count) {
  return std::any_of(keys.begin(), keys.end(), [&](int key) { return key >= 0 && key < count && down[key]; });
}

bool key_hold = false;

}  // namespace

void hold_keys_for_one_frame() { key_hold = true; }

bool take_key_hold() { return std::exchange(key_hold, false); }

bool KeyLog::is_modifier(int key) const {
  for (const auto* list : {&modifiers_.ctrl, &modifiers_.shift, &modifiers_.alt, &modifiers_.super})
    if (std::find(list->begin(), list->end(), key) != list->end()) return true;
  return false;
}

void KeyLog::before_new_frame(const Target& target) {
  std::vector<int> pressed_now, released_now;
  bool key_pressed = false;
  auto seen = [](const std::vector<int>& keys, int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
  while (!events_.empty()) {
    const Event event = events_.front();
    if (event.kind == Kind::Character) {
      if (target.add_character != nullptr) target.add_character(static_cast<unsigned int>(event.value), target.context);
    } else if (event.value < 0 || event.value >= target.key_count) {
      // not a key of the table
    } else if (event.kind == Kind::Press) {
      const bool modifier = is_modifier(event.value);
      if ((!modifier && key_pressed) || seen(released_now, event.value)) break;
      target.keys_down[event.value] = true;
      pressed_now.push_back(event.value);
      if (!modifier) key_pressed = true;
    } else {
      if (seen(pressed_now, event.value)) break;
      target.keys_down[event.value] = false;
      released_now.push_back(event.value);
    }
    events_.pop_front();
  }
  auto set = [&](bool* flag, const std::vector<int>& keys) {
    if (flag != nullptr) *flag = any_down(keys, target.keys_down, target.key_count);
  };
  set(target.ctrl, modifiers_.ctrl);
  set(target.shift, modifiers_.shift);
  set(target.alt, modifiers_.alt);
  set(target.super, modifiers_.super);
}

}  // namespace brosk
