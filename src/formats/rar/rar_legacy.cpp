/*
 * Decodes the older RAR compression versions: up to 15 through Rar15Decoder, 20 and 26 through
 * unpack20. One State outlives the entries and holds the window, past distances and tables, which
 * a solid entry continues and any other entry resets. unpack20 turns symbols into literals,
 * matches or predicted audio bytes, and read_tables20 can switch between the LZ and audio modes in
 * mid-stream. decode sets the entry's bounds and writer in the State before a decoder runs, and
 * flushes afterwards.
 */
#include "formats/rar/rar_legacy.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "formats/rar/rar15_decoder.hpp"
#include "formats/rar/rar_bits.hpp"
#include "formats/rar/rar_huffman.hpp"
#include "formats/rar/rar_legacy_stream.hpp"

namespace brosk::rar {
namespace {

// The 298 main symbols are 256 literals, 14 codes for repeats, short matches and table changes
// (256 to 269), and 28 length slots. An audio alphabet is 256 deltas and the table change.
constexpr unsigned main20 = 298, dist20 = 48, rep20 = 28, levels20 = 19, audio20 = 257;

// Each slot's base and extra bits reach up to the next base: slot 8 has base 8 and 1 bit, covering
// 8 and 9, and slot 9 starts at 10.
constexpr std::uint8_t length_base[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                          24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr std::uint8_t length_bits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::uint32_t dist_base20[48] = {
    0,     1,     2,     3,     4,     6,     8,      12,     16,     24,     32,     48,     64,     96,     128,    192,
    256,   384,   512,   768,   1024,  1536,  2048,   3072,   4096,   6144,   8192,   12288,  16384,  24576,  32768,  49152,
    65536, 98304, 131072, 196608, 262144, 327680, 393216, 458752, 524288, 589824, 655360, 720896, 786432, 851968, 917504, 983040};
constexpr std::uint8_t dist_bits20[48] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10,
                                          11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
// Distances of two-byte matches, from 1 up to 192 + 63 + 1 = 256.
constexpr std::uint8_t short_base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t short_bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

RarError damaged_stream() { return RarError::damaged("the compressed data are damaged"); }

// The predictor of one channel of the 2.0 multimedia mode.
struct AudioChannel {
  // Weights of the five predictor inputs: d[0] to d[3], then channel_delta.
  int k[5] = {};
  // The last delta, then its latest change and the two changes before that.
  int d[4] = {};
  int last_delta = 0;
  // Error sums over 32 samples: entry 0 for the weights as they are, then a pair for each weight,
  // lowered and raised.
  unsigned dif[11] = {};
  unsigned count = 0;
  unsigned last_char = 0;
};

}  // namespace

struct LegacyDecoder::State : LegacyStream {
  Rar15Decoder v15;

  // 2.0
  bool tables_read = false;
  bool audio = false;
  unsigned channels = 1, channel = 0;
  // The delta of the sample decoded last, in whichever channel, so that one channel helps to
  // predict the next.
  int channel_delta = 0;
  std::array<AudioChannel, 4> audio_state{};
  // The lengths of the previous tables, to which new ones may be coded as differences.
  std::array<std::uint8_t, audio20 * 4> old_lengths{};
  HuffmanTable main, dist, rep, audio_tables[4];

  // Repeated matches are recorded again too, so the ring holds the distances of the last four
  // matches, whatever their kind.
  void copy20(std::uint32_t length, std::uint64_t distance) {
    last_dist = old_dist[old_dist_ptr++ & 3] = distance;
    last_length = length;
    copy(length, distance);
  }

  // The 2.0 tables and audio state start afresh with every new stream of either version.
  void reset20() {
    tables_read = false;
    audio = false;
    channel_delta = 0;
    channel = 0;
    channels = 1;
    audio_state = {};
    old_lengths.fill(0);
  }

  std::uint8_t decode_audio(int delta) {
    AudioChannel& v = audio_state[channel];
    ++v.count;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    v.d[1] = v.last_delta - v.d[0];
    v.d[0] = v.last_delta;
    int predicted = 8 * static_cast<int>(v.last_char) + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] +
                    v.k[3] * v.d[3] + v.k[4] * channel_delta;
    predicted = (predicted >> 3) & 0xFF;
    // The symbol is the prediction minus the byte, modulo 256. With zero weights, last_char 100
    // and symbol 250, the prediction is 100 and the byte 100 - 250 = -150, which is 106.
    const unsigned ch = static_cast<unsigned>(predicted - delta);
    // Scaled by 8 like the prediction before its shift, so that it compares with a change of one
    // step in a weight.
    const int d = static_cast<signed char>(delta) * 8;
    const int refs[5] = {v.d[0], v.d[1], v.d[2], v.d[3], channel_delta};
    v.dif[0] += static_cast<unsigned>(std::abs(d));
    for (int i = 0; i < 5; ++i) {
      v.dif[1 + 2 * i] += static_cast<unsigned>(std::abs(d - refs[i]));
      v.dif[2 + 2 * i] += static_cast<unsigned>(std::abs(d + refs[i]));
    }
    // Must come before last_char is replaced, as the delta is taken from the previous sample.
    channel_delta = v.last_delta = static_cast<signed char>(ch - v.last_char);
    v.last_char = ch & 0xFF;
    // Every 32 samples the variant with the smallest error sum moves one weight by one step, and
    // all sums restart.
    if ((v.count & 0x1F) == 0) {
      unsigned min = v.dif[0], which = 0;
      v.dif[0] = 0;
      for (unsigned i = 1; i < 11; ++i) {
        if (v.dif[i] < min) {
          min = v.dif[i];
          which = i;
        }
        v.dif[i] = 0;
      }
      if (which != 0) {
        // Odd entries lower a weight and even ones raise it: which = 5 lowers k[2]. The tests keep
        // a weight within -17 to 16.
        int& k = v.k[(which - 1) / 2];
        if (which % 2 == 1) {
          if (k >= -16) --k;
        } else if (k < 16) {
          ++k;
        }
      }
    }
    return static_cast<std::uint8_t>(ch);
  }

  RarResult<void> read_tables20(BitInput& in) {
    BROSK_TRY(from_io(in.refill()));
    const std::uint32_t field = in.peek16();
    audio = (field & 0x8000) != 0;
    // Without the keep flag the differences are taken from zeros, so the coded lengths are
    // absolute.
    if (!(field & 0x4000)) old_lengths.fill(0);
    in.skip(2);
    unsigned size;
    if (audio) {
      // A field of 0xB000 means audio, no kept lengths and 3 + 1 = 4 channels.
      channels = ((field >> 12) & 3) + 1;
      // The turn carries over to the new tables unless that channel no longer exists.
      if (channel >= channels) channel = 0;
      in.skip(2);
      size = audio20 * channels;
    } else {
      size = main20 + dist20 + rep20;
    }
    std::uint8_t level_lengths[levels20];
    for (auto& l : level_lengths) l = static_cast<std::uint8_t>(in.bits(4));
    HuffmanTable levels;
    levels.build(level_lengths);
    std::array<std::uint8_t, audio20 * 4> lengths{};
    for (unsigned i = 0; i < size;) {
      if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
      if (in.overrun()) return rar_fail(damaged_stream());
      const unsigned sym = levels.decode(in);
      if (sym < 16) {
        // Differences wrap modulo 16: an old length of 14 and symbol 3 give 1.
        lengths[i] = static_cast<std::uint8_t>((sym + old_lengths[i]) & 0xF);
        ++i;
      } else if (sym == 16) {
        const unsigned n = in.bits(2) + 3;
        if (i == 0) return rar_fail(damaged_stream());
        // Runs are cut at size, so a damaged run can't write past the lengths in use.
        for (unsigned k = 0; k < n && i < size; ++k, ++i) lengths[i] = lengths[i - 1];
      } else {
        const unsigned n = sym == 17 ? in.bits(3) + 3 : in.bits(7) + 11;
        for (unsigned k = 0; k < n && i < size; ++k) lengths[i++] = 0;
      }
    }
    // Tested before anything is built, as bits past the end read as zeros and would pass for
    // lengths.
    if (in.overrun()) return rar_fail(damaged_stream());
    tables_read = true;
    if (audio) {
      for (unsigned c = 0; c < channels; ++c) audio_tables[c].build(std::span(lengths.data() + c * audio20, audio20));
    } else {
      main.build(std::span(lengths.data(), main20));
      dist.build(std::span(lengths.data() + main20, dist20));
      rep.build(std::span(lengths.data() + main20 + dist20, rep20));
    }
    // Only size entries are replaced. Larger tables that keep old lengths later take the rest from
    // whatever was there before.
    std::copy(lengths.begin(), lengths.begin() + size, old_lengths.begin());
    return {};
  }

  RarResult<void> unpack20(BitInput& in, bool solid) {
    // A solid entry goes on with the tables in force, which may have been read at the end of the
    // previous entry.
    if (!solid || !tables_read) BROSK_TRY(read_tables20(in));
    const std::uint64_t end = this->end();
    while (pos < end) {
      if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
      if (in.overrun()) return rar_damaged("the compressed data end before the entry's size");
      if (flush_due()) BROSK_TRY(flush());
      if (audio) {
        const unsigned sym = audio_tables[channel].decode(in);
        if (sym == 256) {
          BROSK_TRY(read_tables20(in));
          // The new tables may have changed the mode, so the loop starts over and tests audio
          // again.
          continue;
        }
        window.put(pos, decode_audio(static_cast<int>(sym)));
        if (++channel == channels) channel = 0;
        continue;
      }
      const unsigned sym = main.decode(in);
      if (sym < 256) {
        window.put(pos, static_cast<std::uint8_t>(sym));
        continue;
      }
      if (sym > 269) {
        const unsigned ls = sym - 270;
        // Symbol 280 is slot 10, with base 12 and 1 extra bit, for a length of 15 or 16 before the
        // distance is considered.
        std::uint32_t length = length_base[ls] + 3 + in.bits(length_bits[ls]);
        const unsigned ds = dist.decode(in);
        if (ds >= dist20) return rar_fail(damaged_stream());
        const std::uint64_t distance = dist_base20[ds] + 1 + in.bits(dist_bits20[ds]);
        // Far matches have a higher minimum length, so the coded length leaves out one byte from
        // 0x2000 on and two from 0x40000 on.
        if (distance >= 0x2000) {
          ++length;
          if (distance >= 0x40000) ++length;
        }
        copy20(length, distance);
        continue;
      }
      if (sym == 269) {
        BROSK_TRY(read_tables20(in));
        continue;
      }
      if (sym == 256) {
        copy20(last_length, last_dist);
        continue;
      }
      if (sym < 261) {
        // Symbol 257 takes the latest distance and 260 the fourth latest. The ring index is
        // masked, so it may wrap.
        const std::uint64_t distance = old_dist[(old_dist_ptr - (sym - 256)) & 3];
        const unsigned ls = rep.decode(in);
        if (ls >= 28) return rar_fail(damaged_stream());
        std::uint32_t length = length_base[ls] + 2 + in.bits(length_bits[ls]);
        if (distance >= 0x101) {
          ++length;
          if (distance >= 0x2000) {
            ++length;
            if (distance >= 0x40000) ++length;
          }
        }
        copy20(length, distance);
        continue;
      }
      const unsigned ss = sym - 261;
      copy20(2, short_base[ss] + 1 + in.bits(short_bits[ss]));
    }
    // A table change may follow the last symbol; the next solid entry starts with it.
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    // The overrun tests matter here: the zero bits read past the end could decode to a table
    // change that isn't in the data.
    if (!in.at_end()) {
      if (audio) {
        if (audio_tables[channel].decode(in) == 256 && !in.overrun()) BROSK_TRY(read_tables20(in));
      } else if (main.decode(in) == 269 && !in.overrun()) {
        BROSK_TRY(read_tables20(in));
      }
    }
    return {};
  }
};

LegacyDecoder::LegacyDecoder() = default;
LegacyDecoder::~LegacyDecoder() = default;

RarResult<void> LegacyDecoder::decode(Reader& packed, std::uint64_t unpacked_size, unsigned version, bool solid,
                                      Writer& out, const CancelToken& token) {
  const bool decoder15 = version <= 15;
  if (!decoder15 && version != 20 && version != 26)
    return rar_damaged("the entry uses an unknown compression version (" + std::to_string(version) + ")");
  // The window is allocated with the first entry of a known version. If that fails, state_ stays
  // empty and the next call tries again.
  if (!state_) {
    auto window = LzWindow::create(LegacyStream::window_size);
    if (!window) return std::unexpected(window.error());
    state_ = std::make_unique<State>();
    state_->window = std::move(*window);
  }
  State& s = *state_;
  if (!solid) {
    s.start_stream();
    s.reset20();
  }
  // Output positions run on through a solid stream, so the entry's start is wherever the last one
  // stopped.
  s.file_start = s.written = s.pos;
  s.limit = unpacked_size;
  s.out = &out;
  s.token = &token;
  // The bit input lives for one entry; bits left over at its end are dropped, even in solid
  // streams.
  BitInput in(packed);
  BROSK_TRY(from_io(in.refill()));
  if (decoder15) BROSK_TRY(s.v15.decode(s, in, solid));
  else BROSK_TRY(s.unpack20(in, solid));
  BROSK_TRY(s.flush());
  // Output past the entry's size (a match running over its end) is kept in the window only.
  s.written = s.pos;
  return {};
}

}  // namespace brosk::rar
