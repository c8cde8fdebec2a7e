#include "formats/rar/rar15_decoder.hpp"

#include <utility>

namespace brosk::rar {
namespace {

// A number coded by its leading bits: `start` bits at least, one more for every limit the next 16 bits
// reach, the rest an offset above the base of that many bits. The limits end in 0xFFFF, which no
// (masked) field reaches, so the search always stops inside the table.
struct NumberCode {
  unsigned start;
  std::array<std::uint16_t, 11> limits;
  std::array<std::uint16_t, 13> bases;
};

constexpr std::uint16_t end_limit = 0xFFFF;
constexpr NumberCode length1{
    2,
    {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, end_limit},
    {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}};
constexpr NumberCode length2{
    3,
    {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, end_limit, end_limit},
    {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}};
constexpr NumberCode place0{
    4,
    {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, end_limit, end_limit, end_limit},
    {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}};
constexpr NumberCode place1{
    5,
    {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, end_limit, end_limit, end_limit, end_limit},
    {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}};
constexpr NumberCode place2{
    5,
    {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, end_limit, end_limit, end_limit, end_limit, end_limit, end_limit},
    {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}};
constexpr NumberCode place3{
    6,
    {0x0800, 0x2400, 0xEE00, 0xFE80, end_limit, end_limit, end_limit, end_limit, end_limit, end_limit, end_limit},
    {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}};
constexpr NumberCode place4{8,
                            {0xFF00, end_limit, end_limit, end_limit, end_limit, end_limit, end_limit, end_limit,
                             end_limit, end_limit, end_limit},
                            {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}};

constexpr bool stops_in_table(const NumberCode& code) {
  std::size_t steps = 0;
  while (steps < code.limits.size() && code.limits[steps] <= 0xFFF0) ++steps;
  return steps < code.limits.size() && code.start + steps < code.bases.size();
}
static_assert(stops_in_table(length1) && stops_in_table(length2) && stops_in_table(place0) && stops_in_table(place1) &&
              stops_in_table(place2) && stops_in_table(place3) && stops_in_table(place4));

// The codes of a short match's kind: prefix lengths and their bit patterns, for short and for long
// average matches. The second entry of the first table and the fourth of the second are one bit longer
// while the tables' shift is set.
struct ShortCodes {
  std::array<std::uint8_t, 15> lengths;
  std::array<std::uint8_t, 15> patterns;
  unsigned shifted;  // the entry whose length is 3 plus the shift
};
constexpr ShortCodes short1{{1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
                            {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0},
                            1};
constexpr ShortCodes short2{{2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4},
                            {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0},
                            3};

constexpr unsigned code_length(const ShortCodes& codes, unsigned kind, unsigned shift) {
  return kind == codes.shifted ? 3 + shift : codes.lengths[kind];
}
constexpr bool matches(const ShortCodes& codes, unsigned kind, unsigned shift, unsigned field) {
  const unsigned mask = ~(0xFFu >> code_length(codes, kind, shift)) & 0xFF;
  return ((field ^ codes.patterns[kind]) & mask) == 0;
}
// Every byte starts with one of the codes, whatever the shift, so the search below always finds one.
constexpr bool covers_every_byte(const ShortCodes& codes) {
  for (unsigned shift = 0; shift < 2; ++shift)
    for (unsigned field = 0; field < 256; ++field) {
      bool found = false;
      for (unsigned kind = 0; kind < codes.lengths.size() && !found; ++kind) found = matches(codes, kind, shift, field);
      if (!found) return false;
    }
  return true;
}
static_assert(covers_every_byte(short1) && covers_every_byte(short2));

unsigned decode_number(BitInput& in, const NumberCode& code) {
  const std::uint32_t field = in.peek16() & 0xFFF0;
  unsigned bits = code.start;
  std::size_t i = 0;
  while (code.limits[i] <= field) {
    ++bits;
    ++i;
  }
  in.skip(bits);
  const std::uint32_t below = i == 0 ? 0 : code.limits[i - 1];
  return ((field - below) >> (16 - bits)) + code.bases[bits];
}

// Rescales the counts when one overflows: eight groups of 32 entries, ranked 7 down to 0, each group's
// next free place at its start.
void renormalize(std::array<std::uint16_t, 256>& table, std::array<std::uint8_t, 256>& place) {
  for (unsigned i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint16_t>((table[i] & 0xFF00) | (7 - i / 32));
  place.fill(0);
  for (unsigned rank = 0; rank < 7; ++rank) place[rank] = static_cast<std::uint8_t>((7 - rank) * 32);
}

// Counts the symbol at `at` once more and swaps it with the first entry of its count's group, which
// moves it towards the front; the table is rescaled first when the count overflows. Returns the entry
// as counted.
template <class Overflowed>
unsigned bump(std::array<std::uint16_t, 256>& table, std::array<std::uint8_t, 256>& place, unsigned at,
              Overflowed overflowed) {
  unsigned entry, to;
  for (;;) {
    entry = table[at];
    to = place[entry & 0xFF]++;
    ++entry;
    if (!overflowed(entry & 0xFF)) break;
    renormalize(table, place);
  }
  table[at] = table[to];
  table[to] = static_cast<std::uint16_t>(entry);
  return entry;
}

}  // namespace

void Rar15Decoder::reset() {
  avg_long_place_ = avg_short_len_ = avg_long_len_ = avg_long_len3_ = literal_run_ = short_table_shift_ = 0;
  avg_literal_place_ = 0x3500;
  max_dist3_ = 0x2001;
  literal_weight_ = match_weight_ = 0x80;
  for (unsigned i = 0; i < 256; ++i) {
    chars_[i] = long_dist_[i] = static_cast<std::uint16_t>(i << 8);
    short_dist_[i] = static_cast<std::uint16_t>(i);
    flag_bytes_[i] = static_cast<std::uint16_t>(((0x100 - i) & 0xFF) << 8);
  }
  chars_place_.fill(0);
  long_dist_place_.fill(0);
  flag_bytes_place_.fill(0);
  renormalize(long_dist_, long_dist_place_);
}

void Rar15Decoder::remember(LegacyStream& s, std::uint32_t length, std::uint64_t distance) {
  s.old_dist[s.old_dist_ptr++ & 3] = distance;
  s.last_length = length;
  s.last_dist = distance;
  s.copy(length, distance);
}

void Rar15Decoder::get_flags(BitInput& in) {
  const unsigned at = decode_number(in, place2);
  if (at >= flag_bytes_.size()) return;  // only damaged data code the one place past the table
  flag_buf_ = flag_bytes_[at] >> 8;  // a rescale keeps the symbols, so read it before counting
  bump(flag_bytes_, flag_bytes_place_, at, [](unsigned count) { return count == 0; });
}

void Rar15Decoder::literal(LegacyStream& s, BitInput& in) {
  const std::uint32_t field = in.peek16();
  unsigned at;
  if (avg_literal_place_ > 0x75FF) at = decode_number(in, place4);
  else if (avg_literal_place_ > 0x5DFF) at = decode_number(in, place3);
  else if (avg_literal_place_ > 0x35FF) at = decode_number(in, place2);
  else if (avg_literal_place_ > 0x0DFF) at = decode_number(in, place1);
  else at = decode_number(in, place0);
  at &= 0xFF;
  if (literal_mode_) {
    // Place 0 is an escape here: the run ends, or a short match of 3 or 4 bytes follows.
    if (at == 0 && field > 0xFFF) at = 0x100;
    if (at == 0) {
      const std::uint32_t next = in.peek16();
      in.skip(1);
      if (next & 0x8000) {
        literal_run_ = 0;
        literal_mode_ = false;
        return;
      }
      const std::uint32_t length = (next & 0x4000) ? 4 : 3;
      in.skip(1);
      std::uint64_t distance = decode_number(in, place2);
      distance = distance << 5 | in.peek16() >> 11;
      in.skip(5);
      s.copy(length, distance);
      return;
    }
    --at;
  } else if (literal_run_++ >= 16 && flags_left_ == 0) {
    literal_mode_ = true;
  }
  avg_literal_place_ += at;
  avg_literal_place_ -= avg_literal_place_ >> 8;
  literal_weight_ += 16;
  if (literal_weight_ > 0xFF) {
    literal_weight_ = 0x90;
    match_weight_ >>= 1;
  }
  s.window.put(s.pos, static_cast<std::uint8_t>(chars_[at] >> 8));
  bump(chars_, chars_place_, at, [](unsigned count) { return count > 0xA1; });
}

void Rar15Decoder::short_match(LegacyStream& s, BitInput& in) {
  literal_run_ = 0;
  std::uint32_t field = in.peek16();
  if (repeat_count_ == 2) {
    // After two repeats of the last match, one bit says whether a third follows.
    in.skip(1);
    if (field >= 0x8000) {
      s.copy(s.last_length, s.last_dist);
      return;
    }
    field <<= 1;
    repeat_count_ = 0;
  }
  field = (field >> 8) & 0xFF;
  const ShortCodes& codes = avg_short_len_ < 37 ? short1 : short2;
  unsigned kind = 0;
  while (!matches(codes, kind, short_table_shift_, field)) ++kind;
  in.skip(code_length(codes, kind, short_table_shift_));

  if (kind == 9) {
    ++repeat_count_;
    s.copy(s.last_length, s.last_dist);
    return;
  }
  if (kind == 14) {
    repeat_count_ = 0;
    const std::uint32_t length = decode_number(in, length2) + 5;
    const std::uint64_t distance = (in.peek16() >> 1) | 0x8000;
    in.skip(15);
    s.last_length = length;
    s.last_dist = distance;
    s.copy(length, distance);
    return;
  }
  repeat_count_ = 0;
  if (kind > 9) {
    // One of the last four distances with a new length; one length of the newest switches the tables.
    const std::uint64_t distance = s.old_dist[(s.old_dist_ptr - (kind - 9)) & 3];
    std::uint32_t length = decode_number(in, length1) + 2;
    if (length == 0x101 && kind == 10) {
      short_table_shift_ ^= 1;
      return;
    }
    if (distance > 256) ++length;
    if (distance >= max_dist3_) ++length;
    remember(s, length, distance);
    return;
  }
  avg_short_len_ += kind;
  avg_short_len_ -= avg_short_len_ >> 4;
  const unsigned at = decode_number(in, place2) & 0xFF;
  const unsigned distance = short_dist_[at];
  if (at > 0) std::swap(short_dist_[at], short_dist_[at - 1]);
  remember(s, kind + 2, distance + 1);
}

void Rar15Decoder::long_match(LegacyStream& s, BitInput& in) {
  literal_run_ = 0;
  match_weight_ += 16;
  if (match_weight_ > 0xFF) {
    match_weight_ = 0x90;
    literal_weight_ >>= 1;
  }
  const unsigned old_avg_len = avg_long_len_;
  std::uint32_t field = in.peek16();
  std::uint32_t length;
  if (avg_long_len_ >= 122) {
    length = decode_number(in, length2);
  } else if (avg_long_len_ >= 64) {
    length = decode_number(in, length1);
  } else if (field < 0x100) {
    length = field;
    in.skip(16);
  } else {
    length = 0;
    while (((field << length) & 0x8000) == 0) ++length;
    in.skip(length + 1);
  }
  avg_long_len_ += length;
  avg_long_len_ -= avg_long_len_ >> 5;

  unsigned at;
  if (avg_long_place_ > 0x28FF) at = decode_number(in, place2);
  else if (avg_long_place_ > 0x6FF) at = decode_number(in, place1);
  else at = decode_number(in, place0);
  avg_long_place_ += at;
  avg_long_place_ -= avg_long_place_ >> 8;
  const unsigned high = bump(long_dist_, long_dist_place_, at & 0xFF, [](unsigned count) { return count == 0; });
  const std::uint64_t distance = ((high & 0xFF00) | (in.peek16() >> 8)) >> 1;
  in.skip(7);

  const unsigned old_avg_len3 = avg_long_len3_;
  if (length != 1 && length != 4) {
    if (length == 0 && distance <= max_dist3_) {
      ++avg_long_len3_;
      avg_long_len3_ -= avg_long_len3_ >> 8;
    } else if (avg_long_len3_ > 0) {
      --avg_long_len3_;
    }
  }
  length += 3;
  if (distance >= max_dist3_) ++length;
  if (distance <= 256) length += 8;
  max_dist3_ = old_avg_len3 > 0xB0 || (avg_literal_place_ >= 0x2A00 && old_avg_len < 0x40) ? 0x7F00 : 0x2001;
  remember(s, length, distance);
}

RarResult<void> Rar15Decoder::decode(LegacyStream& s, BitInput& in, bool solid) {
  if (!solid) reset();
  flag_buf_ = 0;
  flags_left_ = 0;
  literal_mode_ = false;
  repeat_count_ = 0;
  const std::uint64_t end = s.end();
  if (s.pos < end) {
    BROSK_TRY(from_io(in.refill()));
    get_flags(in);
    flags_left_ = 8;
  }
  while (s.pos < end) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    if (in.overrun()) return rar_damaged("the compressed data end before the entry's size");
    if (s.flush_due()) BROSK_TRY(s.flush());
    if (literal_mode_) {
      literal(s, in);
      continue;
    }
    if (--flags_left_ < 0) {
      get_flags(in);
      flags_left_ = 7;
    }
    const bool first = (flag_buf_ & 0x80) != 0;
    flag_buf_ <<= 1;
    if (first) {
      if (match_weight_ > literal_weight_) long_match(s, in);
      else literal(s, in);
      continue;
    }
    if (--flags_left_ < 0) {
      get_flags(in);
      flags_left_ = 7;
    }
    const bool second = (flag_buf_ & 0x80) != 0;
    flag_buf_ <<= 1;
    if (!second) short_match(s, in);
    else if (match_weight_ > literal_weight_) literal(s, in);
    else long_match(s, in);
  }
  return {};
}

}  // namespace brosk::rar
