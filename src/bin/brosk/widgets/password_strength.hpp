// How strong a typed password is, as the strength meter rates it.
#pragma once

#include <string_view>

#include "bin/brosk/look/color.hpp"

namespace brosk {

struct PasswordStrength {
  double score = 0.0;  // log2(pool size) × length weight
  int level = 0;       // 0 very weak … 4 very strong
};

// The pool is the sum of 26 for a lowercase letter, 26 for an uppercase letter, 10 for an ASCII digit,
// 32 for a character that is neither alphabetic nor numeric, 33 for one past U+007F (each counted once);
// the length weight counts 1.0 for the first character and for each next one 1.0, or 0.3 when it repeats
// the one before or differs from it by one code point. Levels at scores 28, 45, 60 and 80. Bytes that are
// not UTF-8 count as U+FFFD. Pure.
PasswordStrength password_strength(std::string_view password);

// The level's label (in the interface language), filled segments (1, 1, 2, 3, 4) and colour.
const char* strength_label(int level);
int strength_segments(int level);
ColorPair strength_color(int level);

}  // namespace brosk
