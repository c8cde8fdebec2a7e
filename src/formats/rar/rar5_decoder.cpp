/*
 * Expands one entry's blocks of Huffman-coded symbols into a sliding window and writes the result
 * out in steps. decode reads a block header, its tables if present and then symbols until the
 * block's last bit; literals and matches advance pos_, and flush brings written_ up to it. Filters
 * are queued in filters_ and applied to a copy on the way out, so later matches still see the
 * unfiltered bytes. Positions keep counting across entries, and a solid entry goes on with the
 * window, tables and recent distances of the one before.
 */
#include "formats/rar/rar5_decoder.hpp"

#include <algorithm>

#include "formats/rar/rar_bits.hpp"

namespace brosk::rar {
namespace {

constexpr unsigned main_symbols = 306;
constexpr unsigned dist_symbols_base = 64;
constexpr unsigned dist_symbols_extra = 80;
constexpr unsigned low_dist_symbols = 16;
constexpr unsigned rep_len_symbols = 44;
constexpr unsigned level_symbols = 20;
// The longest length from slot_to_length is that of slot 43, 2 + (7 << 9) + 511 = 0x1001; a far
// distance adds up to 3.
constexpr std::uint32_t max_match = 0x1001 + 3;
constexpr std::size_t max_filters = 8192;
constexpr std::uint64_t flush_step = 4 << 20;

enum FilterType : std::uint8_t { delta = 0, e8 = 1, e8_e9 = 2, arm = 3 };

std::uint32_t slot_to_length(BitInput& in, unsigned slot) {
  if (slot < 8) return 2 + slot;
  const unsigned bits = slot / 4 - 1;
  return 2 + ((4 | (slot & 3)) << bits) + in.bits(bits);
}

std::uint32_t read_filter_number(BitInput& in) {
  const unsigned bytes = in.bits(2) + 1;
  std::uint32_t v = 0;
  for (unsigned i = 0; i < bytes; ++i) v |= in.bits(8) << (8 * i);
  return v;
}

RarError damaged_stream() { return RarError::damaged("the compressed data are damaged"); }

}  // namespace

RarResult<void> Rar5Decoder::read_block_header(BitInput& in, Block& block) {
  BROSK_TRY(from_io(in.refill()));
  in.align_to_byte();
  const unsigned flags = in.bits(8);
  const unsigned size_bytes = ((flags >> 3) & 3) + 1;
  if (size_bytes == 4) return rar_fail(damaged_stream());
  const unsigned check = in.bits(8);
  std::uint32_t size = 0;
  for (unsigned i = 0; i < size_bytes; ++i) size |= in.bits(8) << (8 * i);
  // One check byte covers the flags and the size, and is tested before the size is used to place
  // the end of the block.
  if (((0x5A ^ flags ^ size ^ (size >> 8) ^ (size >> 16)) & 0xFF) != check) return rar_fail(damaged_stream());
  if (in.overrun()) return rar_fail(damaged_stream());
  const std::uint64_t start = in.position();
  // The last byte of a block holds 1 to 8 bits of it.
  block.end_bit = start + std::uint64_t{size} * 8 - 8 + ((flags & 7) + 1);
  block.last = (flags & 0x40) != 0;
  block.tables = (flags & 0x80) != 0;
  return {};
}

RarResult<void> Rar5Decoder::read_tables(BitInput& in, bool extra_dist) {
  BROSK_TRY(from_io(in.refill()));
  std::uint8_t level_lengths[level_symbols];
  for (unsigned i = 0; i < level_symbols;) {
    const unsigned len = in.bits(4);
    // 15 is an escape: a following 0 means the length 15 itself, another value a run of zeros, so
    // 15 then 3 stands for 5 zeros.
    if (len == 15) {
      const unsigned zeros = in.bits(4);
      if (zeros == 0) {
        level_lengths[i++] = 15;
      } else {
        for (unsigned n = zeros + 2; n > 0 && i < level_symbols; --n) level_lengths[i++] = 0;
      }
    } else {
      level_lengths[i++] = static_cast<std::uint8_t>(len);
    }
  }
  HuffmanTable levels;
  levels.build(level_lengths);

  const unsigned dist_symbols = extra_dist ? dist_symbols_extra : dist_symbols_base;
  const unsigned total = main_symbols + dist_symbols + low_dist_symbols + rep_len_symbols;
  std::uint8_t lengths[main_symbols + dist_symbols_extra + low_dist_symbols + rep_len_symbols];
  for (unsigned i = 0; i < total;) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    if (in.overrun()) return rar_fail(damaged_stream());
    const unsigned sym = levels.decode(in);
    if (sym < 16) {
      lengths[i++] = static_cast<std::uint8_t>(sym);
    } else if (sym < 18) {
      // Symbol 16 repeats the previous length 3 to 10 times, 17 does so 11 to 138 times; 18 and 19
      // do the same with zeros. Runs may cross from one table into the next and are cut at total.
      const unsigned n = sym == 16 ? in.bits(3) + 3 : in.bits(7) + 11;
      if (i == 0) return rar_fail(damaged_stream());
      for (unsigned k = 0; k < n && i < total; ++k, ++i) lengths[i] = lengths[i - 1];
    } else {
      const unsigned n = sym == 18 ? in.bits(3) + 3 : in.bits(7) + 11;
      for (unsigned k = 0; k < n && i < total; ++k) lengths[i++] = 0;
    }
  }
  if (in.overrun()) return rar_fail(damaged_stream());
  const std::uint8_t* p = lengths;
  main_.build(std::span(p, main_symbols));
  p += main_symbols;
  dist_.build(std::span(p, dist_symbols));
  p += dist_symbols;
  low_dist_.build(std::span(p, low_dist_symbols));
  p += low_dist_symbols;
  rep_len_.build(std::span(p, rep_len_symbols));
  tables_read_ = true;
  return {};
}

RarResult<void> Rar5Decoder::read_filter(BitInput& in) {
  const std::uint64_t start = pos_ + read_filter_number(in);
  const std::uint32_t length = read_filter_number(in);
  const std::uint8_t type = static_cast<std::uint8_t>(in.bits(3));
  std::uint8_t channels = 0;
  if (type == delta) channels = static_cast<std::uint8_t>(in.bits(5) + 1);
  if (type > arm) return rar_damaged("the archive uses an unknown filter");
  // Too long a block is ignored, like the format's own reader does.
  if (length == 0 || length > rar5_max_filter_block) return {};
  if (!filters_.empty()) {
    // Keeping the list sorted and free of overlaps lets flush look at its front only.
    const Filter& last = filters_.back();
    if (start < last.start + last.length) return rar_damaged("overlapping filter blocks");
  }
  if (filters_.size() >= max_filters) return rar_damaged("too many filter blocks");
  filters_.push_back({start, length, type, channels});
  return {};
}

void Rar5Decoder::apply_filter(const Filter& f, std::vector<std::uint8_t>& data) {
  const std::uint32_t file_offset = static_cast<std::uint32_t>(f.start - file_start_);
  const std::uint32_t n = f.length;
  switch (f.type) {
    case e8:
    case e8_e9: {
      constexpr std::uint32_t file_size = 0x1000000;
      const std::uint8_t second = f.type == e8_e9 ? 0xE9 : 0xE8;
      for (std::uint32_t i = 0; i + 4 < n;) {
        const std::uint8_t b = data[i++];
        if (b != 0xE8 && b != second) continue;
        // i already points at the operand. A stored target of 0x5000 with offset 0x1000 becomes
        // the relative 0x4000. Operands that fit neither case are left alone, but their 4 bytes
        // are still stepped over, so they are not searched for opcodes.
        const std::uint32_t offset = (i + file_offset) % file_size;
        std::uint32_t addr;
        std::memcpy(&addr, &data[i], 4);
        if (addr & 0x80000000u) {
          if (((addr + offset) & 0x80000000u) == 0) addr += file_size;
          else {
            i += 4;
            continue;
          }
        } else if (((addr - file_size) & 0x80000000u) != 0) {
          addr -= offset;
        } else {
          i += 4;
          continue;
        }
        std::memcpy(&data[i], &addr, 4);
        i += 4;
      }
      break;
    }
    case arm:
      for (std::uint32_t i = 0; i + 3 < n; i += 4) {
        std::uint8_t* d = &data[i];
        // 0xEB marks an ARM BL, whose low 24 bits count words. At file offset 0x400 a stored 0x150
        // becomes 0x150 - 0x100 = 0x50.
        if (d[3] != 0xEB) continue;
        std::uint32_t offset = d[0] | std::uint32_t{d[1]} << 8 | std::uint32_t{d[2]} << 16;
        offset -= (file_offset + i) / 4;
        d[0] = static_cast<std::uint8_t>(offset);
        d[1] = static_cast<std::uint8_t>(offset >> 8);
        d[2] = static_cast<std::uint8_t>(offset >> 16);
      }
      break;
    case delta: {
      filter_out_.resize(n);
      std::uint32_t src = 0;
      for (std::uint32_t ch = 0; ch < f.channels; ++ch) {
        std::uint8_t prev = 0;
        // The input holds one channel after another as differences. With 2 channels and 4 bytes,
        // inputs 0 and 1 go to outputs 0 and 2, and inputs 2 and 3 to 1 and 3.
        for (std::uint32_t d = ch; d < n; d += f.channels) filter_out_[d] = prev = static_cast<std::uint8_t>(prev - data[src++]);
      }
      data.swap(filter_out_);
      break;
    }
  }
}

RarResult<void> Rar5Decoder::write_span(const std::uint8_t* data, std::uint64_t n) {
  if (n == 0) return {};
  const std::uint64_t done = written_ - file_start_;
  if (limit_ && done + n > *limit_) return rar_damaged("the data are longer than the entry's size");
  auto r = write_all(*out_, std::span(data, static_cast<std::size_t>(n)));
  if (!r) return rar_fail(RarError::from_io(r.error()));
  written_ += n;
  return {};
}

RarResult<void> Rar5Decoder::write_out(std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    // The mask needs a window size that is a power of two. In a window of 0x20000, bytes 0x1FFF0
    // to 0x2000F are written in two pieces of 16.
    const std::uint64_t start = from & (window_.size() - 1);
    const std::uint64_t n = std::min(to - from, window_.size() - start);
    BROSK_TRY(write_span(window_.data() + start, n));
    from += n;
  }
  return {};
}

RarResult<void> Rar5Decoder::flush(bool final) {
  if (token_->is_set()) return rar_fail(RarError::cancelled());
  while (written_ < pos_) {
    if (filters_.empty()) {
      BROSK_TRY(write_out(written_, pos_));
      break;
    }
    const Filter f = filters_.front();
    if (f.start > written_) {
      BROSK_TRY(write_out(written_, std::min(f.start, pos_)));
      continue;
    }
    if (f.start + f.length > pos_) break;  // the block is not complete yet
    filter_in_.resize(f.length);
    window_.read(f.start, filter_in_.data(), f.length);
    apply_filter(f, filter_in_);
    BROSK_TRY(write_span(filter_in_.data(), f.length));
    filters_.erase(filters_.begin());
  }
  if (final) {
    // Blocks that start after the data ended change nothing; one that the data end inside is damage.
    for (const Filter& f : filters_)
      if (f.start < pos_) return rar_damaged("a filter block runs past the end of the data");
    filters_.clear();
  }
  return {};
}

RarResult<void> Rar5Decoder::decode(Reader& packed, std::optional<std::uint64_t> unpacked_size, bool solid,
                                    bool extra_dist, Writer& out, const CancelToken& token) {
  // A solid entry keeps this state. For others, stream_start_ moves up so that available counts
  // only their own output.
  if (!solid) {
    old_dist_.fill(~std::uint64_t{0});
    last_length_ = 0;
    tables_read_ = false;
    stream_start_ = pos_;
  }
  filters_.clear();
  file_start_ = written_ = pos_;
  limit_ = unpacked_size;
  out_ = &out;
  token_ = &token;
  const std::uint64_t flush_at = std::min(flush_step, window_.size() / 2);
  // Leaves room for two of the longest matches, so decoding between two tests does not overwrite
  // bytes that flush has not written.
  const std::uint64_t max_pending = window_.size() - 2 * max_match;

  BitInput in(packed);
  Block block;
  BROSK_TRY(read_block_header(in, block));
  if (block.tables) BROSK_TRY(read_tables(in, extra_dist));
  if (!tables_read_) return rar_fail(damaged_stream());

  for (;;) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    if (in.position() >= block.end_bit) {
      if (block.last) break;
      BROSK_TRY(read_block_header(in, block));
      if (block.tables) BROSK_TRY(read_tables(in, extra_dist));
      continue;
    }
    if (in.overrun()) return rar_fail(damaged_stream());
    if (pos_ - written_ >= flush_at) {
      BROSK_TRY(flush(false));
      // flush(false) can leave bytes behind when a filter block is incomplete, so what is still
      // pending, and the total size, are tested again here.
      if (pos_ - written_ > max_pending) return rar_damaged("a filter block does not fit the dictionary");
      if (limit_ && pos_ - file_start_ > *limit_ + max_match) return rar_damaged("the data are longer than the entry's size");
    }
    const std::uint64_t available = std::min(pos_ - stream_start_, window_.size());
    // Symbols below 256 are literals, 256 announces a filter, 257 repeats the last match, 258 to
    // 261 reuse a recent distance and 262 upwards code a length for a new one.
    const unsigned sym = main_.decode(in);
    if (sym < 256) {
      window_.put(pos_, static_cast<std::uint8_t>(sym));
      continue;
    }
    if (sym >= 262) {
      std::uint32_t length = slot_to_length(in, sym - 262);
      const unsigned slot = dist_.decode(in);
      std::uint64_t distance = 1;
      if (slot < 4) {
        distance += slot;
      } else {
        const unsigned bits = slot / 2 - 1;
        distance += std::uint64_t{2 | (slot & 1)} << bits;
        if (bits >= 4) {
          // Slot 12 has 5 bits: the base is 65, one raw bit adds 0 or 16 and the table adds 0 to
          // 15, giving 65 to 96. With exactly 4 bits the raw part must be left out, as a shift by
          // 64 is undefined.
          if (bits > 4) {
            distance += (in.peek64() >> (68 - bits)) << 4;
            in.skip(bits - 4);
          }
          distance += low_dist_.decode(in);
        } else {
          distance += in.bits(bits);
        }
      }
      // Far distances add up to 3 to the length: at 0x3000 a length of 2 becomes 4. Reused
      // distances below do not get this.
      if (distance > 0x100) {
        ++length;
        if (distance > 0x2000) {
          ++length;
          if (distance > 0x40000) ++length;
        }
      }
      old_dist_[3] = old_dist_[2];
      old_dist_[2] = old_dist_[1];
      old_dist_[1] = old_dist_[0];
      old_dist_[0] = distance;
      last_length_ = length;
      window_.copy(pos_, distance, length, available);
      continue;
    }
    if (sym == 256) {
      BROSK_TRY(read_filter(in));
      continue;
    }
    if (sym == 257) {
      if (last_length_ != 0) window_.copy(pos_, old_dist_[0], last_length_, available);
      continue;
    }
    const unsigned index = sym - 258;
    const std::uint64_t distance = old_dist_[index];
    // Moves the chosen distance to the front: index 2 turns A, B, C, D into C, A, B, D.
    for (unsigned i = index; i > 0; --i) old_dist_[i] = old_dist_[i - 1];
    old_dist_[0] = distance;
    const std::uint32_t length = slot_to_length(in, rep_len_.decode(in));
    last_length_ = length;
    window_.copy(pos_, distance, length, available);
  }
  // Tested before the last flush, so symbols decoded past the end of the input are not written by
  // it.
  if (in.overrun()) return rar_fail(damaged_stream());
  BROSK_TRY(flush(true));
  if (limit_ && written_ - file_start_ != *limit_) {
    // Output past the declared size was refused in write_span; short output is damage.
    return rar_damaged("the compressed data end before the entry's size");
  }
  return {};
}

}  // namespace brosk::rar
