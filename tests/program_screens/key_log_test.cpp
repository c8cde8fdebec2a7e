/*
 * Checks that KeyLog spreads queued key events over frames, so that a press and release arriving
 * between two frames is still seen. Tests feed events with pressed, released and character, then
 * call Frames::frame, which hands the log a key table to update and returns a short text of what
 * that frame saw. In that text S, E, A and B are keys that are down, and a plus sign precedes each
 * character received.
 */
#include <gtest/gtest.h>

#include <string>

#include "bin/brosk/app/key_log.hpp"

namespace brosk {
namespace {

constexpr int shift = 10, enter = 3, a = 4, b = 5;

// The key table and characters one frame sees.
struct Frames {
  KeyLog log{KeyLog::Modifiers{{}, {shift}, {}, {}}};
  // The table and the shift flag outlive a frame, because the log applies changes to them. That is
  // how a held key still shows in the second frame.
  bool keys[16] = {};
  bool shift_flag = false;
  std::u32string typed;

  // One frame: which of the keys are down, and the characters it got.
  std::string frame() {
    typed.clear();
    KeyLog::Target target;
    target.keys_down = keys;
    target.key_count = 16;
    target.shift = &shift_flag;
    // The callback is a plain function pointer, so the lambda cannot capture and gets its Frames
    // back through context.
    target.add_character = [](unsigned int c, void* self) { static_cast<Frames*>(self)->typed.push_back(c); };
    target.context = this;
    log.before_new_frame(target);
    std::string seen;
    for (int key : {shift, enter, a, b})
      if (keys[key]) seen += key == shift ? 'S' : key == enter ? 'E' : key == a ? 'A' : 'B';
    for (char32_t c : typed) seen += "+" + std::string(1, static_cast<char>(c));
    return seen;
  }
};

TEST(KeyLog, EveryPressGetsAFrameOfItsOwn) {
  struct Case {
    const char* name;
    void (*input)(KeyLog&);
    std::vector<std::string> frames;  // what each frame sees, until the log is empty
  };
  // A release may share a frame with the next key's press. In the Enter case, a goes up and Enter
  // goes down in the second frame, giving "E"; b and its character come in the third, and the
  // fourth is empty.
  const Case cases[] = {
      {"a tap between two frames is down for one frame",
       [](KeyLog& l) {
         l.pressed(enter);
         l.released(enter);
       },
       {"E", ""}},
      {"two taps of one key: down, up, down, up",
       [](KeyLog& l) {
         l.pressed(enter);
         l.released(enter);
         l.pressed(enter);
         l.released(enter);
       },
       {"E", "", "E", ""}},
      {"text typed after Enter waits for the frame after it",
       [](KeyLog& l) {
         l.pressed(a);
         l.character('a');
         l.released(a);
         l.pressed(enter);
         l.released(enter);
         l.pressed(b);
         l.character('b');
         l.released(b);
       },
       {"A+a", "E", "B+b", ""}},
      {"a modifier goes with the key it modifies",
       [](KeyLog& l) {
         l.pressed(shift);
         l.pressed(a);
         l.character('A');
         l.released(a);
         l.released(shift);
       },
       {"SA+A", ""}},
      {"a held key stays down",
       [](KeyLog& l) { l.pressed(b); },
       {"B", "B"}},
      {"keys outside the table are dropped, characters are kept",
       [](KeyLog& l) {
         l.pressed(-1);
         l.pressed(99);
         l.character('x');
         l.released(99);
       },
       {"+x", ""}},
  };
  for (const Case& c : cases) {
    Frames f;
    c.input(f.log);
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < c.frames.size(); ++i) seen.push_back(f.frame());
    EXPECT_EQ(seen, c.frames) << c.name;
    // Together with the fixed number of frames, this proves that the log needed no more frames
    // than the row lists.
    EXPECT_FALSE(f.log.pending()) << c.name;
  }
}

TEST(KeyLog, ModifierFlagsFollowTheModifierKeys) {
  Frames f;
  f.log.pressed(shift);
  f.frame();
  EXPECT_TRUE(f.shift_flag);
  f.log.released(shift);
  f.frame();
  EXPECT_FALSE(f.shift_flag);
}

TEST(KeyLog, PendingUntilTheLastShare) {
  Frames f;
  f.log.pressed(a);
  f.log.released(a);
  EXPECT_TRUE(f.log.pending());
  // This frame takes the press alone, as a release in the same frame would hide the tap.
  f.frame();
  EXPECT_TRUE(f.log.pending());  // the release waits for the next frame
  f.frame();
  EXPECT_FALSE(f.log.pending());
}

}  // namespace
}  // namespace brosk
