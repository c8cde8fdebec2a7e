// What the 1.5 and 2.0 decoders share: one dictionary, its output position and the match history, so
// that a solid stream may pass from one decoder to the other; and the entry being decoded into it.
// Internal to the legacy decoders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/io.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"
#include "formats/rar/rar_window.hpp"

namespace brosk::rar {

// Not safe for concurrent use.
struct LegacyStream {
  // The farthest these versions reach back is 1 MiB (2.0; 1.5 stays within 64 KiB), so a ring of twice
  // that serves every dictionary their headers may declare, and no match reads the byte it writes.
  static constexpr std::uint64_t window_size = 2 << 20;
  // Output is written out in steps well inside the ring, so no match overwrites what is not written.
  static constexpr std::uint64_t flush_step = window_size / 4;
  // A distance no match can reach: what the history holds before the first match.
  static constexpr std::uint64_t no_distance = 0xFFFFFFFF;

  LzWindow window;
  std::uint64_t pos = 0;
  std::uint64_t stream_start = 0;  // where the current solid stream began
  std::array<std::uint64_t, 4> old_dist{no_distance, no_distance, no_distance, no_distance};
  unsigned old_dist_ptr = 0;  // used masked to 0..3
  std::uint64_t last_dist = no_distance;
  std::uint32_t last_length = 0;

  // The entry being decoded: output [file_start, file_start + limit) goes to out.
  std::uint64_t file_start = 0, written = 0, limit = 0;
  Writer* out = nullptr;
  const CancelToken* token = nullptr;

  // A new solid stream starts here: the history goes, and nothing before pos may be referred to.
  void start_stream() {
    old_dist.fill(no_distance);
    old_dist_ptr = 0;
    last_dist = no_distance;
    last_length = 0;
    stream_start = pos;
  }
  std::uint64_t end() const { return file_start + limit; }
  bool flush_due() const { return pos - written >= flush_step; }

  // A match; a reference before the stream's start yields zero bytes.
  void copy(std::uint32_t length, std::uint64_t distance) {
    window.copy(pos, distance, length, std::min(pos - stream_start, window.size()));
  }

  // Writes the output decoded so far (never past the entry's size) and tests the token.
  RarResult<void> flush() {
    if (token->is_set()) return rar_fail(RarError::cancelled());
    const std::uint64_t to = std::min(pos, end());
    while (written < to) {
      const std::uint64_t start = written & (window.size() - 1);
      const std::uint64_t n = std::min(to - written, window.size() - start);
      auto r = write_all(*out, std::span(window.data() + start, static_cast<std::size_t>(n)));
      if (!r) return rar_fail(RarError::from_io(r.error()));
      written += n;
    }
    written = std::max(written, pos);
    return {};
  }
};

}  // namespace brosk::rar
