#include "bin/brosk/app/progress_model.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bin/brosk/widgets/text_formats.hpp"
#include "locales/localized.hpp"
#include "locales/placeholders.hpp"

namespace brosk {

std::uint8_t shown_phase(std::uint8_t value) { return value > 5 ? 0 : value; }

bool bar_indeterminate(std::uint8_t phase, std::uint64_t expected) {
  const std::uint8_t p = shown_phase(phase);
  return p == 0 || p == 1 || expected == 0;
}

float target_fraction(std::uint64_t done, std::uint64_t expected) {
  if (expected == 0) return 0.0f;
  return static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(expected)));
}

float FractionEasing::update(std::pair<std::uint8_t, std::uint64_t> key, float target, double now, double frame_time) {
  auto [it, fresh] = states_.try_emplace(key);
  State& s = it->second;
  if (fresh) {
    s = {target, target, target, now};
    return target;
  }
  if (target != s.to) {
    s.from = s.value;
    s.to = target;
    s.since = now;
  }
  const double elapsed = now - s.since + frame_time * 0.5;
  const double t = std::clamp(elapsed / 0.25, 0.0, 1.0);
  s.value = t >= 1.0 ? s.to : static_cast<float>(s.from + (s.to - s.from) * t);
  return s.value;
}

RateReading measure_rate(RateSamples& ring, std::uint8_t phase, std::uint64_t done,
                         std::chrono::steady_clock::time_point now) {
  if (phase != ring.phase) {
    ring.samples.clear();
    ring.phase = phase;
  } else if (!ring.samples.empty() && done < ring.samples.back().done) {
    ring.samples.clear();
  }
  ring.samples.push_back({now, done});
  auto age = [&](const RateSample& s) { return std::max(now - s.at, std::chrono::steady_clock::duration::zero()); };
  while (ring.samples.size() > 1 && age(ring.samples.front()) > std::chrono::seconds(2)) ring.samples.pop_front();
  const RateSample& oldest = ring.samples.front();
  const double span = std::chrono::duration<double>(age(oldest)).count();
  if (!(span > 0.4)) return {};
  return {true, static_cast<double>(done - std::min(done, oldest.done)) / span};
}

BarSegment indeterminate_segment(float left, float right, float t) {
  const float width = right - left;
  const float segment = 0.28f * width;
  const float offset = (width - segment) * (std::sin(1.1f * t) * 0.5f + 0.5f);
  return {left + offset, left + offset + segment, width > 0 ? offset / width : 0.0f};
}

std::optional<FilledBar> determinate_bar(float left, float right, float fraction, float t) {
  const float f = std::clamp(fraction, 0.0f, 1.0f);
  if (!(f > 0.0f)) return std::nullopt;
  const float width = right - left;
  FilledBar bar;
  bar.fill_end = left + std::max(f * width, 10.0f);
  bar.color_t = f;
  if (f < 1.0f) {
    const float filled = bar.fill_end - left;
    const float band = std::min(filled, 60.0f);
    const float phase = 0.9f * t - std::floor(0.9f * t);
    float x0 = (filled + band) * phase + (left - band);
    float x1 = x0 + band;
    x0 = std::max(x0, left);
    x1 = std::min(x1, bar.fill_end);
    if (x1 - x0 > 1.0f) bar.sheen = std::pair(x0, x1);
  }
  return bar;
}

std::string percentage_text(float shown_fraction) {
  const float percent = shown_fraction * 100.0f;
  return fmt::format("{}%", static_cast<long long>(std::nearbyint(percent)));
}

std::string transfer_line(std::uint64_t done, std::uint64_t expected) {
  return fmt::format("{} {} {}", format_size(done), localized("з", "of"), format_size(expected));
}

std::optional<std::string> speed_line(const RateReading& rate, std::uint64_t done, std::uint64_t expected) {
  if (!rate.valid || !(rate.bytes_per_second > 1.0)) return std::nullopt;
  const double limit = static_cast<double>(std::numeric_limits<std::uint64_t>::max());
  const std::uint64_t per_second =
      rate.bytes_per_second >= limit ? std::numeric_limits<std::uint64_t>::max()
                                     : static_cast<std::uint64_t>(rate.bytes_per_second);
  const double remaining = static_cast<double>(expected - std::min(done, expected)) / rate.bytes_per_second;
  return fmt::format("{}/{} · {} ~{}", format_size(per_second), localized("с", "s"), localized("ще", "left"),
                     format_duration(remaining));
}

std::optional<std::string> elapsed_text(double seconds) {
  if (!(seconds > 1.0)) return std::nullopt;
  return fmt::format("{} {}", localized("Минуло", "Elapsed"), format_duration(seconds));
}

std::optional<std::string> archive_counter(std::uint64_t index, std::uint64_t count) {
  if (count < 2) return std::nullopt;
  return fill_placeholders(localized("Архів {0} з {1}", "Archive {0} of {1}"), index + 1, count);
}

std::string items_subtitle(const std::vector<std::filesystem::path>& items) {
  if (items.empty()) return {};
  const std::string first = display_text(items.front().filename());
  if (items.size() == 1) return first;
  return fmt::format("{} {} {}", first, localized("та ще", "and"),
                     format_count(items.size() - 1, {"об'єкт", "об'єкти", "об'єктів"}, {"more item", "more items"}));
}

Rgba overlay_color(Rgba overlay, Rgba under) {
  auto channel = [&](std::uint8_t o, std::uint8_t u) {
    const double value = o + u * (1.0 - overlay.a / 255.0);
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0l, 255l));
  };
  return {channel(overlay.r, under.r), channel(overlay.g, under.g), channel(overlay.b, under.b), 255};
}

}  // namespace brosk
