// The progress screen's numbers and shapes, apart from drawing: the bar's mode, the shown fraction with its
// easing, the speed over the last two seconds, the bar's geometry and the texts.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bin/brosk/look/color.hpp"

namespace brosk {

// A phase value as the screen uses it: anything above 5 reads as Preparing (0).
std::uint8_t shown_phase(std::uint8_t value);
// Indeterminate while preparing or deriving the key, and whenever the expected total is not known.
bool bar_indeterminate(std::uint8_t phase, std::uint64_t expected);
// min(1, done / expected); 0 while expected is 0.
float target_fraction(std::uint64_t done, std::uint64_t expected);

// The shown fraction per (phase, archive index): it slides linearly to a new target over 0.25 s; a key
// seen for the first time starts at its target; a key seen before goes on from where it stopped.
class FractionEasing {
 public:
  // `now` and `frame_time` in seconds; half the frame time is added to the elapsed time, so that the first
  // frame after a change already moves.
  float update(std::pair<std::uint8_t, std::uint64_t> key, float target, double now, double frame_time);

 private:
  struct State {
    float from = 0, to = 0, value = 0;
    double since = 0;
  };
  std::map<std::pair<std::uint8_t, std::uint64_t>, State> states_;
};

struct RateSample {
  std::chrono::steady_clock::time_point at;
  std::uint64_t done = 0;
};
struct RateSamples {
  std::deque<RateSample> samples;
  std::uint8_t phase = 255;  // the phase they belong to; 255 none yet
};
struct RateReading {
  bool valid = false;  // more than 0.4 s of samples
  double bytes_per_second = 0;
};
// Adds this frame's sample (emptying the ring on a new phase, or when done went back: a new archive), drops
// samples older than 2 s, and measures against the oldest left.
RateReading measure_rate(RateSamples& ring, std::uint8_t phase, std::uint64_t done,
                         std::chrono::steady_clock::time_point now);

// The indeterminate bar's segment: 0.28 of the width, swinging with sin(1.1 t); its colour is the accents'
// blend at color_t.
struct BarSegment {
  float x0 = 0, x1 = 0;
  float color_t = 0;
};
BarSegment indeterminate_segment(float left, float right, float t);

// The determinate bar: the fill to fill_end (at least 10 points), and the sheen band while not full.
struct FilledBar {
  float fill_end = 0;
  float color_t = 0;
  std::optional<std::pair<float, float>> sheen;
};
// Nothing for a fraction of 0 (or less).
std::optional<FilledBar> determinate_bar(float left, float right, float fraction, float t);

// Texts, in the interface language.
std::string percentage_text(float shown_fraction);  // "42%", rounded half to even
std::string transfer_line(std::uint64_t done, std::uint64_t expected);  // "1.0 MB of 2.0 MB"
// "12.4 MB/s · left ~2 min 5 s"; nothing unless the rate is valid and above 1 byte per second.
std::optional<std::string> speed_line(const RateReading& rate, std::uint64_t done, std::uint64_t expected);
// "Elapsed 1 s"; nothing up to 1 s.
std::optional<std::string> elapsed_text(double seconds);
// "Archive 2 of 3"; nothing for a single archive.
std::optional<std::string> archive_counter(std::uint64_t index, std::uint64_t count);

// The header's subtitle for the items a request works on: the first name, and "and N more items" after it.
std::string items_subtitle(const std::vector<std::filesystem::path>& items);

// A premultiplied overlay (it brightens what lies under it) over an opaque
// colour: overlay + under × (1 − overlay alpha), channel by channel, clamped.
Rgba overlay_color(Rgba overlay, Rgba under);
inline constexpr Rgba bar_highlight{56, 56, 56, 10};
inline constexpr Rgba bar_sheen{66, 66, 66, 14};

}  // namespace brosk
