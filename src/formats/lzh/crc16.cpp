/*
 * Computes the CRC eight bytes a step from tables built at compile time, then takes the remaining
 * zero to seven bytes singly. Both loops advance the same state, so data may be split between
 * calls at any point.
 */
#include "formats/lzh/crc16.hpp"

#include <array>

namespace brosk::lzh {

namespace {

// Eight tables: table k gives the effect of a byte followed by k zero bytes, for eight bytes a step.
using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables make_tables() {
  Tables t{};
  for (unsigned b = 0; b < 256; ++b) {
    std::uint16_t c = static_cast<std::uint16_t>(b);
    for (int i = 0; i < 8; ++i) c = static_cast<std::uint16_t>(c & 1 ? (c >> 1) ^ 0xA001 : c >> 1);
    t[0][b] = c;
  }
  for (unsigned b = 0; b < 256; ++b) {
    for (std::size_t k = 1; k < 8; ++k) {
      const std::uint16_t prev = t[k - 1][b];
      // Moves the entry of table k - 1 on by one more zero byte. This looks up t[0] at arbitrary
      // indexes, so that table must be complete first.
      t[k][b] = static_cast<std::uint16_t>((prev >> 8) ^ t[0][prev & 0xFF]);
    }
  }
  return t;
}

constexpr Tables tables = make_tables();

}  // namespace

std::uint16_t crc16(std::uint16_t crc, std::span<const std::uint8_t> data) {
  const std::uint8_t* p = data.data();
  std::size_t n = data.size();
  while (n >= 8) {
    // Only the first two bytes mix with the old CRC, as it is 16 bits wide.
    const std::uint16_t lo = static_cast<std::uint16_t>(crc ^ (p[0] | p[1] << 8));
    crc = static_cast<std::uint16_t>(tables[7][lo & 0xFF] ^ tables[6][lo >> 8] ^ tables[5][p[2]] ^ tables[4][p[3]] ^
                                     tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^ tables[0][p[7]]);
    p += 8;
    n -= 8;
  }
  while (n-- > 0) crc = static_cast<std::uint16_t>((crc >> 8) ^ tables[0][(crc ^ *p++) & 0xFF]);
  return crc;
}

}  // namespace brosk::lzh
