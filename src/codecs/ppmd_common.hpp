// Pieces both PPMd model variants (H and I) share: the constants of the frequency arithmetic, the
// record layouts inside the model's memory, the unit-size tables of its allocator and the SEE contexts.
// Internal to the codecs layer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace brosk::ppmd {

inline constexpr unsigned int_bits = 7;
inline constexpr unsigned period_bits = 7;
inline constexpr unsigned bin_scale = 1u << (int_bits + period_bits);  // binary contexts: 14-bit odds
inline constexpr unsigned max_freq = 124;
inline constexpr unsigned unit_size = 12;  // every record of the model's memory is a whole number of units
inline constexpr unsigned num_indexes = 4 + 4 + 4 + 26;  // size classes of the unit allocator

// Adaptation of a binary context's odds after a hit (plus) or a miss (minus).
constexpr unsigned bin_mean(unsigned prob) { return (prob + (1u << (period_bits - 2))) >> period_bits; }

inline constexpr std::uint8_t exp_escape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
inline constexpr std::uint16_t init_bin_esc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// The records live in one byte arena and point at each other by 32-bit offsets; they overlap in
// several ways (a context holds its only state in place of its frequency sum and statistics link), so
// every access goes through types that may alias anything.
struct __attribute__((may_alias)) State {
  std::uint8_t symbol;
  std::uint8_t freq;
  std::uint16_t successor_low;   // split in halves: states sit at 2-byte alignment
  std::uint16_t successor_high;

  std::uint32_t successor() const { return successor_low | (static_cast<std::uint32_t>(successor_high) << 16); }
  void set_successor(std::uint32_t ref) {
    successor_low = static_cast<std::uint16_t>(ref);
    successor_high = static_cast<std::uint16_t>(ref >> 16);
  }
};
static_assert(sizeof(State) == 6);

// Secondary escape estimation: an adaptive escape frequency for contexts whose symbols were masked.
struct See {
  std::uint16_t summ;
  std::uint8_t shift;
  std::uint8_t count;

  // Takes the current estimate out of the sum; never 0.
  std::uint32_t take_mean() {
    const unsigned r = static_cast<unsigned>(summ) >> shift;
    summ = static_cast<std::uint16_t>(summ - r);
    return r + (r == 0);
  }
  void update() {
    if (shift < period_bits && --count == 0) {
      summ = static_cast<std::uint16_t>(summ << 1);
      count = static_cast<std::uint8_t>(3 << shift++);
    }
  }
};

// Size classes: 1-4 units by one, then by two up to 12, by three up to 24, by four up to 128.
struct UnitTables {
  std::array<std::uint8_t, num_indexes> index_to_units{};
  std::array<std::uint8_t, 128> units_to_index{};
};

constexpr UnitTables make_unit_tables() {
  UnitTables t;
  unsigned k = 0;
  for (unsigned i = 0; i < num_indexes; ++i) {
    unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
    while (step-- != 0) t.units_to_index[k++] = static_cast<std::uint8_t>(i);
    t.index_to_units[i] = static_cast<std::uint8_t>(k);
  }
  return t;
}
inline constexpr UnitTables unit_tables = make_unit_tables();
static_assert(unit_tables.index_to_units[num_indexes - 1] == 128);

constexpr unsigned index_to_units(unsigned index) { return unit_tables.index_to_units[index]; }
constexpr unsigned units_to_index(unsigned units) { return unit_tables.units_to_index[units - 1]; }
constexpr std::uint32_t units_to_bytes(unsigned units) { return static_cast<std::uint32_t>(units) * unit_size; }

// Binary-context row offset by the number of symbols in the suffix context (count - 1 as index).
constexpr std::array<std::uint8_t, 256> make_ns_to_bs_index() {
  std::array<std::uint8_t, 256> t{};
  t[0] = 0;
  t[1] = 2;
  for (unsigned i = 2; i < 11; ++i) t[i] = 4;
  for (unsigned i = 11; i < 256; ++i) t[i] = 6;
  return t;
}
inline constexpr auto ns_to_bs_index = make_ns_to_bs_index();

inline std::uint32_t load_u32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store_u32(void* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Copies whole units between non-overlapping blocks.
inline void copy_units(void* dest, const void* src, unsigned units) { std::memcpy(dest, src, units_to_bytes(units)); }

// 8 when the symbol is 0x40 or above: the flag that splits statistics by the high bits of the symbol.
constexpr unsigned high_bits_flag3(unsigned symbol) { return ((symbol + 0xC0) >> 5) & 8; }
constexpr unsigned high_bits_flag4(unsigned symbol) { return ((symbol + 0xC0) >> 4) & 16; }

}  // namespace brosk::ppmd
