// Numbers as the window shows them: byte counts and durations, in the interface language.
#pragma once

#include <cstdint>
#include <string>

#include "locales/language.hpp"

namespace brosk {

// Below 1024 the count and the bytes unit ("512 B"); else KB, MB, GB or TB (TB the largest), with no
// decimal from 100 on and one below ("1.5 KB"), rounded to nearest with ties to even, and a decimal comma
// in every language but English. Units: uk Б КБ МБ ГБ ТБ, fr o Ko Mo Go To, the others B KB MB GB TB.
std::string format_size(std::uint64_t bytes);
std::string format_size_in(UiLanguage language, std::uint64_t bytes);

// Seconds rounded half away from zero (negative or NaN as 0, saturating): below a minute at least 1 s;
// below an hour minutes and seconds ("2 min 0 s"); from an hour on hours and minutes ("1 h 5 min").
// Units: uk с хв год; the others s and min, and h (en fr it es), Std. (de), godz. (pl).
std::string format_duration(double seconds);
std::string format_duration_in(UiLanguage language, double seconds);

}  // namespace brosk
