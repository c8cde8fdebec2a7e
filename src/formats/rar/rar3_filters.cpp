/*
 * Undoes the transforms applied to blocks of data before compression. identify_rar3_filter maps a
 * program to a filter, and apply_rar3_filter checks the parameters and runs the matching function.
 * e8 and itanium patch addresses in place; delta, rgb and audio build their result in a second
 * buffer and swap it in, so scratch then holds the former input. These three rely on the checks in
 * apply_rar3_filter and must not be called without them.
 */
#include "formats/rar/rar3_filters.hpp"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "core/bytes.hpp"

namespace brosk::rar {
namespace {

struct Known {
  std::uint32_t length;
  std::uint32_t crc;
  Rar3Filter filter;
};

constexpr Known known[] = {
    {53, 0xAD576887, Rar3Filter::E8},    {57, 0x3CD7E57E, Rar3Filter::E8E9}, {120, 0x3769893F, Rar3Filter::Itanium},
    {29, 0x0E06077D, Rar3Filter::Delta}, {149, 0x1C2C5DC8, Rar3Filter::Rgb}, {216, 0xBC85E701, Rar3Filter::Audio},
};

// Bit 0 is the lowest bit of d[0]. Four bytes from pos / 8 must be readable, count must be 1 to
// 32, and (pos & 7) + count at most 32.
std::uint32_t get_bits(const std::uint8_t* d, unsigned pos, unsigned count) {
  const unsigned at = pos / 8, shift = pos & 7;
  return (load_le32(d + at) >> shift) & (0xFFFFFFFFu >> (32 - count));
}

// value must already fit in count bits: it is not masked, so a larger one would spill into the
// neighbouring bits.
void set_bits(std::uint8_t* d, std::uint32_t value, unsigned pos, unsigned count) {
  const unsigned at = pos / 8, shift = pos & 7;
  const std::uint32_t keep = ~((0xFFFFFFFFu >> (32 - count)) << shift);
  store_le32(d + at, (load_le32(d + at) & keep) | value << shift);
}

void e8(std::vector<std::uint8_t>& data, std::uint32_t file_offset, bool e9) {
  const std::uint32_t n = static_cast<std::uint32_t>(data.size());
  if (n < 4) return;
  constexpr std::uint32_t file_size = 0x1000000;
  for (std::uint32_t i = 0; i + 4 < n;) {
    const std::uint8_t b = data[i++];
    if (b != 0xE8 && !(e9 && b == 0xE9)) continue;
    // The position of the operand, just after the opcode, within the entry. With offset 0x1000, a
    // stored 0x5000 becomes 0x4000, and 0xFFFFFFF0 (-16) becomes 0x00FFFFF0, because -16 + 0x1000
    // is not negative. Values from 0x1000000 to 0x7FFFFFFF stay as they are.
    const std::uint32_t offset = i + file_offset;
    std::uint32_t addr;
    std::memcpy(&addr, &data[i], 4);
    if (addr & 0x80000000u) {
      if (((addr + offset) & 0x80000000u) == 0) {
        addr += file_size;
        std::memcpy(&data[i], &addr, 4);
      }
    } else if (((addr - file_size) & 0x80000000u) != 0) {
      addr -= offset;
      std::memcpy(&data[i], &addr, 4);
    }
    // The operand is skipped even when unchanged, so that its bytes are not taken for opcodes.
    i += 4;
  }
}

void itanium(std::vector<std::uint8_t>& data, std::uint32_t file_offset) {
  static constexpr std::uint8_t masks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};
  const std::size_t n = data.size();
  if (n < 21) return;
  file_offset >>= 4;
  // A bundle has 16 bytes, but the check of slot 2 loads bytes 15 to 18, so the bound leaves room
  // beyond it. file_offset counts bundles here and advances past skipped ones too.
  for (std::size_t pos = 0; pos + 21 < n; pos += 16, ++file_offset) {
    std::uint8_t* d = &data[pos];
    const int kind = (d[0] & 0x1F) - 0x10;
    if (kind < 0) continue;
    const std::uint8_t mask = masks[kind];
    for (unsigned slot = 0; slot <= 2; ++slot) {
      if ((mask & (1u << slot)) == 0) continue;
      const unsigned start = slot * 41 + 5;
      if (get_bits(d, start + 37, 4) != 5) continue;
      const std::uint32_t target = get_bits(d, start + 13, 20);
      // A target of 0x12345 in bundle 0x10 becomes 0x12335; the mask wraps a negative difference
      // into 20 bits.
      set_bits(d, (target - file_offset) & 0xFFFFF, start + 13, 20);
    }
  }
}

void delta(std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out, std::uint32_t channels) {
  const std::size_t n = data.size();
  out.assign(n, 0);
  std::size_t src = 0;
  // The input holds the channels one after another, the output interleaves them. With two
  // channels, FF FE F6 FF becomes 01 0A 03 0B: each byte is subtracted from the previous output of
  // its channel, modulo 256.
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    std::uint8_t prev = 0;
    for (std::size_t d = ch; d < n; d += channels) out[d] = prev = static_cast<std::uint8_t>(prev - data[src++]);
  }
  data.swap(out);
}

void rgb(std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out, std::uint32_t width, std::uint32_t pos_r) {
  const std::size_t n = data.size();
  out.assign(n, 0);
  const std::uint8_t* src = data.data();
  for (unsigned ch = 0; ch < 3; ++ch) {
    unsigned prev = 0;
    for (std::size_t i = ch; i < n; i += 3) {
      unsigned predicted = prev;
      // Below width + 3 there is no upper_left, and prev alone predicts. Otherwise the neighbour
      // nearest to prev + upper - upper_left wins, ties going to prev, then upper: for 10, 20 and
      // 10 the sum is 20, so upper is taken.
      if (i >= width + 3) {
        const unsigned upper = out[i - width];
        const unsigned upper_left = out[i - width - 3];
        predicted = prev + upper - upper_left;
        const int pa = std::abs(static_cast<int>(predicted - prev));
        const int pb = std::abs(static_cast<int>(predicted - upper));
        const int pc = std::abs(static_cast<int>(predicted - upper_left));
        if (pa <= pb && pa <= pc) predicted = prev;
        else if (pb <= pc) predicted = upper;
        else predicted = upper_left;
      }
      out[i] = static_cast<std::uint8_t>(predicted - *src++);
      prev = out[i];
    }
  }
  // This has to wait for all three channels, since the predictor works on values without g added.
  for (std::size_t i = pos_r; i + 2 < n; i += 3) {
    const std::uint8_t g = out[i + 1];
    out[i] = static_cast<std::uint8_t>(out[i] + g);
    out[i + 2] = static_cast<std::uint8_t>(out[i + 2] + g);
  }
  data.swap(out);
}

void audio(std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& out, std::uint32_t channels) {
  const std::size_t n = data.size();
  out.assign(n, 0);
  const std::uint8_t* src = data.data();
  for (std::uint32_t ch = 0; ch < channels; ++ch) {
    unsigned prev_byte = 0;
    int prev_delta = 0, d1 = 0, d2 = 0, d3 = 0, k1 = 0, k2 = 0, k3 = 0;
    unsigned dif[7] = {};
    unsigned count = 0;
    for (std::size_t i = ch; i < n; i += channels, ++count) {
      // d2 needs the old d1, and d3 the old d2, so these three lines must keep their order.
      d3 = d2;
      d2 = prev_delta - d1;
      d1 = prev_delta;
      unsigned predicted = 8 * prev_byte + k1 * d1 + k2 * d2 + k3 * d3;
      predicted = (predicted >> 3) & 0xFF;
      const unsigned cur = *src++;
      predicted -= cur;
      out[i] = static_cast<std::uint8_t>(predicted);
      prev_delta = static_cast<signed char>(predicted - prev_byte);
      prev_byte = predicted & 0xFF;
      const int d = static_cast<int>(static_cast<unsigned>(static_cast<signed char>(cur)) << 3);
      dif[0] += std::abs(d);
      dif[1] += std::abs(d - d1);
      dif[2] += std::abs(d + d1);
      dif[3] += std::abs(d - d2);
      dif[4] += std::abs(d + d2);
      dif[5] += std::abs(d - d3);
      dif[6] += std::abs(d + d3);
      // Every 32 samples, starting with the first, the smallest sum picks one weight to move by
      // one, within -17 to 16. Ties keep the lower index, so nothing changes on the first sample,
      // where all seven sums are equal.
      if ((count & 0x1F) == 0) {
        unsigned min = dif[0], which = 0;
        dif[0] = 0;
        for (unsigned j = 1; j < 7; ++j) {
          if (dif[j] < min) {
            min = dif[j];
            which = j;
          }
          dif[j] = 0;
        }
        switch (which) {
          case 1: if (k1 >= -16) --k1; break;
          case 2: if (k1 < 16) ++k1; break;
          case 3: if (k2 >= -16) --k2; break;
          case 4: if (k2 < 16) ++k2; break;
          case 5: if (k3 >= -16) --k3; break;
          case 6: if (k3 < 16) ++k3; break;
          default: break;
        }
      }
    }
  }
  data.swap(out);
}

}  // namespace

Rar3Filter identify_rar3_filter(std::span<const std::uint8_t> code) {
  const std::uint32_t crc = static_cast<std::uint32_t>(::crc32_z(0, code.data(), code.size()));
  for (const Known& k : known)
    if (k.length == code.size() && k.crc == crc) return k.filter;
  return Rar3Filter::Unknown;
}

void apply_rar3_filter(Rar3Filter filter, const std::uint32_t (&regs)[7], std::uint32_t file_offset,
                       std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& scratch) {
  const std::size_t n = data.size();
  switch (filter) {
    case Rar3Filter::E8:
    case Rar3Filter::E8E9:
      e8(data, file_offset, filter == Rar3Filter::E8E9);
      break;
    case Rar3Filter::Itanium:
      itanium(data, file_offset);
      break;
    case Rar3Filter::Delta:
      if (n <= rar3_filter_memory / 2 && regs[0] != 0 && regs[0] <= 1024) delta(data, scratch, regs[0]);
      break;
    case Rar3Filter::Rgb:
      if (n <= rar3_filter_memory / 2 && n >= 3 && regs[0] >= 3 && regs[0] - 3 <= n && regs[1] <= 2)
        rgb(data, scratch, regs[0] - 3, regs[1]);
      break;
    case Rar3Filter::Audio:
      if (n <= rar3_filter_memory / 2 && regs[0] != 0 && regs[0] <= 128) audio(data, scratch, regs[0]);
      break;
    case Rar3Filter::Unknown:
      break;
  }
}

}  // namespace brosk::rar
