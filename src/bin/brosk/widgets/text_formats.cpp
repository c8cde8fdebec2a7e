#include "bin/brosk/widgets/text_formats.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace brosk {
namespace {

struct SizeUnits {
  const char* names[5];
};

const SizeUnits& size_units(UiLanguage language) {
  static const SizeUnits uk{{"Б", "КБ", "МБ", "ГБ", "ТБ"}};
  static const SizeUnits fr{{"o", "Ko", "Mo", "Go", "To"}};
  static const SizeUnits latin{{"B", "KB", "MB", "GB", "TB"}};
  return language == UiLanguage::Uk ? uk : language == UiLanguage::Fr ? fr : latin;
}

std::uint64_t whole_seconds(double seconds) {
  if (!(seconds >= 0.0)) return 0;  // negative and NaN
  const double rounded = std::round(seconds);
  if (rounded >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rounded);
}

const char* hours_unit(UiLanguage language) {
  switch (language) {
    case UiLanguage::Uk: return "год";
    case UiLanguage::De: return "Std.";
    case UiLanguage::Pl: return "godz.";
    default: return "h";
  }
}

}  // namespace

std::string format_size(std::uint64_t bytes) { return format_size_in(interface_language(), bytes); }

std::string format_size_in(UiLanguage language, std::uint64_t bytes) {
  const SizeUnits& units = size_units(language);
  if (bytes < 1024) return fmt::format("{} {}", bytes, units.names[0]);
  double value = static_cast<double>(bytes) / 1024.0;
  int unit = 1;
  while (value >= 1024.0 && unit < 4) {
    value /= 1024.0;
    ++unit;
  }
  if (value >= 100.0) return fmt::format("{:.0f} {}", value, units.names[unit]);
  std::string text = fmt::format("{:.1f} {}", value, units.names[unit]);
  if (language != UiLanguage::En) std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string format_duration(double seconds) { return format_duration_in(interface_language(), seconds); }

std::string format_duration_in(UiLanguage language, double seconds) {
  const bool uk = language == UiLanguage::Uk;
  const char* second_unit = uk ? "с" : "s";
  const char* minute_unit = uk ? "хв" : "min";
  const std::uint64_t count = whole_seconds(seconds);
  if (count < 60) return fmt::format("{} {}", std::max<std::uint64_t>(count, 1), second_unit);
  if (count < 3600) return fmt::format("{} {} {} {}", count / 60, minute_unit, count % 60, second_unit);
  return fmt::format("{} {} {} {}", count / 3600, hours_unit(language), count % 3600 / 60, minute_unit);
}

}  // namespace brosk
