#include "bin/brosk/widgets/password_strength.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "core/utf8.hpp"
#include "locales/localized.hpp"

namespace brosk {
namespace {

bool is_numeric(UChar32 c) {
  const std::int8_t type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

struct Level {
  TextPair label;
  int segments;
  ColorPair color;
};

const Level& level_of(int level) {
  static const Level levels[] = {
      {TextPair{"Дуже слабкий", "Very weak"}, 1, {rgb(200, 49, 77), rgb(242, 92, 120)}},
      {TextPair{"Слабкий", "Weak"}, 1, {rgb(194, 98, 26), rgb(255, 160, 90)}},
      {TextPair{"Прийнятний", "Fair"}, 2, {rgb(181, 122, 0), rgb(255, 210, 94)}},
      {TextPair{"Надійний", "Strong"}, 3, {rgb(31, 111, 214), rgb(90, 168, 255)}},
      {TextPair{"Дуже надійний", "Very strong"}, 4, {rgb(19, 138, 94), rgb(69, 214, 160)}},
  };
  return levels[std::clamp(level, 0, 4)];
}

}  // namespace

PasswordStrength password_strength(std::string_view password) {
  bool lower = false, upper = false, digit = false, symbol = false, beyond_ascii = false;
  double weight = 0.0;
  std::optional<char32_t> previous;
  while (!password.empty()) {
    const Utf8Step step = decode_utf8(password);
    password.remove_prefix(step.length);
    const char32_t c = step.code_point;
    const auto u = static_cast<UChar32>(c);
    lower |= u_hasBinaryProperty(u, UCHAR_LOWERCASE) != 0;
    upper |= u_hasBinaryProperty(u, UCHAR_UPPERCASE) != 0;
    digit |= c >= U'0' && c <= U'9';
    symbol |= !u_hasBinaryProperty(u, UCHAR_ALPHABETIC) && !is_numeric(u);
    beyond_ascii |= c > 0x7F;
    const bool weak = previous && (c == *previous || c == *previous + 1 || c + 1 == *previous);
    weight += weak ? 0.3 : 1.0;
    previous = c;
  }
  const int pool = (lower ? 26 : 0) + (upper ? 26 : 0) + (digit ? 10 : 0) + (symbol ? 32 : 0) + (beyond_ascii ? 33 : 0);
  PasswordStrength strength;
  strength.score = pool > 0 ? std::log2(static_cast<double>(pool)) * weight : 0.0;
  strength.level = strength.score < 28 ? 0 : strength.score < 45 ? 1 : strength.score < 60 ? 2 : strength.score < 80 ? 3 : 4;
  return strength;
}

const char* strength_label(int level) {
  return localized(level_of(level).label);
}

int strength_segments(int level) { return level_of(level).segments; }

ColorPair strength_color(int level) { return level_of(level).color; }

}  // namespace brosk
