/*
 * Unpacks one entry at a time into a sliding window and writes the finished bytes out in steps.
 * decode() runs the symbol loop: literals and matches go into the window at pos_, table and filter
 * symbols go to helpers, and PPMd blocks pass through decode_ppm_symbol(). Filters wait in
 * pending_ until flush() finds their whole block decoded. Bytes between written_ and pos_ have not
 * been output yet, so flush() must move written_ forward before new data wrap round the window
 * onto them.
 */
#include "formats/rar/rar29_decoder.hpp"

#include <algorithm>

#include "formats/rar/rar29_ppm.hpp"
#include "formats/rar/rar_bits.hpp"

namespace brosk::rar {
namespace {

constexpr unsigned main_symbols = 299, dist_symbols = 60, low_dist_symbols = 17, rep_len_symbols = 28,
                   level_symbols = 20;
// The four lists of code lengths arrive as one run of 299 + 60 + 17 + 28 = 404, which must match
// the size of old_lengths_ in the header.
constexpr unsigned table_size = main_symbols + dist_symbols + low_dist_symbols + rep_len_symbols;
constexpr std::uint32_t max_match = 0x101 + 8;
constexpr std::size_t max_programs = 1024;
constexpr std::size_t max_pending_filters = 8192;
constexpr std::uint64_t flush_step = 4 << 20;
// Output past the declared size that is still decoded looking for the end mark before giving up.
constexpr std::uint64_t overrun_slack = 1 << 20;

// Slot 9 has base 10 and one extra bit, so it covers 10 and 11. New matches add 3 to that, matches
// at a remembered distance add 2.
constexpr std::uint8_t length_base[28] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,  12,  14,  16,  20,
                                          24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
constexpr std::uint8_t length_bits[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};
constexpr std::uint8_t short_base[8] = {0, 4, 8, 16, 32, 64, 128, 192};
constexpr std::uint8_t short_bits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

struct DistanceTable {
  std::uint32_t base[dist_symbols];
  std::uint8_t bits[dist_symbols];
  constexpr DistanceTable() : base{}, bits{} {
    // counts[b] is how many consecutive slots take b extra bits, and the sum must be 60 to fill
    // both arrays. A slot starts where the range before it ends: slots 4 and 5 take one bit and
    // start at 4 and 6, slots 6 and 7 take two and start at 8 and 12.
    constexpr unsigned counts[] = {4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 14, 0, 12};
    std::uint32_t dist = 0;
    unsigned slot = 0;
    for (unsigned b = 0; b < std::size(counts); ++b)
      for (unsigned j = 0; j < counts[b]; ++j, ++slot, dist += 1u << b) {
        base[slot] = dist;
        bits[slot] = static_cast<std::uint8_t>(b);
      }
  }
};
constexpr DistanceTable distance_table;

RarError damaged_stream() { return RarError::damaged("the compressed data are damaged"); }

// Bits of a filter's code block, most significant first; reading past the end yields zeros.
class CodeBits {
 public:
  explicit CodeBits(std::span<const std::uint8_t> code) : code_(code) {}
  // Three bytes are enough to hold 16 bits from any bit offset. At offset 3 the 24-bit value is
  // shifted right by 5 and the mask drops the three bits already used.
  std::uint32_t peek16() const {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 3; ++i) {
      const std::size_t at = (bit_ >> 3) + i;
      v = v << 8 | (at < code_.size() ? code_[at] : 0);
    }
    return (v >> (8 - (bit_ & 7))) & 0xFFFF;
  }
  void skip(unsigned n) { bit_ += n; }
  // n may be at most 16, the width peek16() delivers; number() therefore builds its 32-bit form
  // from two reads, high half first.
  std::uint32_t bits(unsigned n) {
    const std::uint32_t v = peek16() >> (16 - n);
    skip(n);
    return v;
  }
  // With extra_bytes this asks in advance whether that many more bytes fit, which lets
  // add_filter() check a size before allocating for it.
  bool past_end(std::size_t extra_bytes = 0) const { return (bit_ >> 3) + extra_bytes > code_.size(); }
  // The machine's variable-length number: 4, 8, 16 or 32 bits after a two-bit tag.
  std::uint32_t number() {
    const std::uint32_t v = peek16();
    switch (v & 0xC000) {
      case 0:
        skip(6);
        return (v >> 10) & 0xF;
      case 0x4000:
        // Four zero bits after the tag mark a small negative number: the next eight bits become
        // the low byte under 0xFFFFFF00, so 0xFE gives 0xFFFFFFFE, or -2 in 32 bits.
        if ((v & 0x3C00) == 0) {
          skip(14);
          return 0xFFFFFF00u | ((v >> 2) & 0xFF);
        }
        skip(10);
        return (v >> 6) & 0xFF;
      case 0x8000:
        skip(2);
        return bits(16);
      default: {
        skip(2);
        const std::uint32_t hi = bits(16);
        return hi << 16 | bits(16);
      }
    }
  }

 private:
  std::span<const std::uint8_t> code_;
  std::uint64_t bit_ = 0;
};

}  // namespace

Rar29Decoder::Rar29Decoder(LzWindow window) : window_(std::move(window)) {}
// Defined here because the header only declares Rar29Ppm, and unique_ptr needs the complete type
// to delete it.
Rar29Decoder::~Rar29Decoder() = default;

RarResult<bool> Rar29Decoder::read_tables(BitInput& in) {
  BROSK_TRY(from_io(in.refill()));
  in.align_to_byte();
  const std::uint32_t field = in.peek16();
  // The top bit selects a PPMd block. It is only peeked at, so start_block() still finds it in the
  // input. The model object is kept once created, for later blocks and solid entries.
  if (field & 0x8000) {
    ppm_block_ = true;
    if (!ppm_) ppm_ = std::make_unique<Rar29Ppm>();
    BROSK_TRY(ppm_->start_block(in, ppm_escape_, ppm_memory_cap_));
    return true;
  }
  ppm_block_ = false;
  prev_low_dist_ = 0;
  low_dist_repeat_ = 0;
  // The new lengths are coded as differences from old_lengths_. With this bit clear they count
  // from zero instead of from the previous table.
  if (!(field & 0x4000)) old_lengths_.fill(0);
  in.skip(2);

  std::uint8_t level_lengths[level_symbols];
  for (unsigned i = 0; i < level_symbols;) {
    const unsigned len = in.bits(4);
    // 15 is an escape: a following count of 0 means a real length of 15, any other count means
    // count + 2 zeros, so 3 gives five zeros. The loop stops at the array's end even if the run is
    // longer.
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
  std::uint8_t lengths[table_size];
  for (unsigned i = 0; i < table_size;) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    if (in.overrun()) return rar_fail(damaged_stream());
    const unsigned sym = levels.decode(in);
    if (sym < 16) {
      // The sum wraps modulo 16: an old length of 14 and a symbol of 5 give 3.
      lengths[i] = static_cast<std::uint8_t>((sym + old_lengths_[i]) & 0xF);
      ++i;
    } else if (sym < 18) {
      const unsigned n = sym == 16 ? in.bits(3) + 3 : in.bits(7) + 11;
      // Symbols 16 and 17 repeat the length before them, and the first position has none.
      if (i == 0) return rar_fail(damaged_stream());
      for (unsigned k = 0; k < n && i < table_size; ++k, ++i) lengths[i] = lengths[i - 1];
    } else {
      const unsigned n = sym == 18 ? in.bits(3) + 3 : in.bits(7) + 11;
      for (unsigned k = 0; k < n && i < table_size; ++k) lengths[i++] = 0;
    }
  }
  if (in.overrun()) return rar_fail(damaged_stream());
  // Set after the whole list was read without overrun, so a failed read does not mark the tables
  // as usable. A PPMd block returns earlier and leaves the flag as it was.
  tables_read_ = true;
  main_.build(std::span(lengths, main_symbols));
  dist_.build(std::span(lengths + main_symbols, dist_symbols));
  low_dist_.build(std::span(lengths + main_symbols + dist_symbols, low_dist_symbols));
  rep_len_.build(std::span(lengths + main_symbols + dist_symbols + low_dist_symbols, rep_len_symbols));
  std::copy(std::begin(lengths), std::end(lengths), old_lengths_.begin());
  return true;
}

// False when the mark ends the entry.
RarResult<bool> Rar29Decoder::read_end_of_block(BitInput& in) {
  // A leading 1 means new tables within the same entry. 01 ends the entry and announces new tables
  // for the next one; 00 ends it and keeps the current tables for a solid successor.
  const std::uint32_t field = in.peek16();
  bool new_table, new_file = false;
  if (field & 0x8000) {
    new_table = true;
    in.skip(1);
  } else {
    new_file = true;
    new_table = (field & 0x4000) != 0;
    in.skip(2);
  }
  // A new table "at the start of the next entry" is read by the next entry's first step.
  tables_read_ = !new_table;
  if (new_file) return false;
  BROSK_TRY(read_tables(in));
  return true;
}

RarResult<void> Rar29Decoder::read_filter_code(BitInput& in) {
  const std::uint32_t first = in.bits(8);
  // Lengths 1 to 6 fit in the low three bits. A sum of 7 takes one more byte, giving 7 to 262, and
  // a sum of 8 takes a 16-bit length, the one form that can be zero.
  std::uint32_t length = (first & 7) + 1;
  if (length == 7) length = in.bits(8) + 7;
  else if (length == 8) length = in.bits(16);
  if (length == 0) return rar_fail(damaged_stream());
  std::vector<std::uint8_t> code(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    code[i] = static_cast<std::uint8_t>(in.bits(8));
  }
  if (in.overrun()) return rar_fail(damaged_stream());
  return add_filter(first, code);
}

// Shared by both block kinds: first holds the flags and block the bytes after the length. The
// fields must be read in this order, since nothing in the block marks where one begins.
RarResult<void> Rar29Decoder::add_filter(std::uint32_t first, std::span<const std::uint8_t> block) {
  CodeBits code(block);
  std::uint32_t index;
  if (first & 0x80) {
    // Number 0 empties both lists and then defines program 0 anew; a number n above 0 means
    // program n - 1.
    index = code.number();
    if (index == 0) {
      programs_.clear();
      pending_.clear();
    } else {
      --index;
    }
  } else {
    index = last_program_;
  }
  // An index equal to the list's size introduces a new program; a larger one would leave a gap.
  if (index > programs_.size()) return rar_fail(damaged_stream());
  last_program_ = index;
  const bool is_new = index == programs_.size();
  if (is_new) {
    if (programs_.size() >= max_programs) return rar_fail(damaged_stream());
    programs_.push_back({Rar3Filter::Unknown, 0});
  }
  // Zeroed so that registers not named in the mask below are 0. A mask of 5 sets registers 0 and
  // 2.
  Pending p{};
  std::uint32_t start = code.number();
  if (first & 0x40) start += 258;
  p.start = pos_ + start;
  if (first & 0x20) {
    p.length = code.number();
    programs_[index].last_length = p.length;
  } else {
    // A block without a length reuses the last one given for the same program, or 0 if there was
    // none.
    p.length = programs_[index].last_length;
  }
  if (first & 0x10) {
    const std::uint32_t mask = code.bits(7);
    for (unsigned i = 0; i < 7; ++i)
      if (mask & (1u << i)) p.regs[i] = code.number();
  }
  if (is_new) {
    const std::uint32_t size = code.number();
    if (size == 0 || size >= 0x10000 || code.past_end(size)) return rar_fail(damaged_stream());
    std::vector<std::uint8_t> program(size);
    for (std::uint32_t i = 0; i < size; ++i) program[i] = static_cast<std::uint8_t>(code.bits(8));
    // The program's bytes are used just to recognise it. The result stays in programs_, so later
    // blocks can refer to it by index without sending the code again.
    programs_[index].filter = identify_rar3_filter(program);
  }
  p.filter = programs_[index].filter;
  // CodeBits returns zeros past the end instead of failing, so a block that was too short is
  // noticed here, before the filter is queued.
  if (code.past_end()) return rar_fail(damaged_stream());
  // Only the standard programs are known; any other code is never run.
  if (p.filter == Rar3Filter::Unknown) return rar_damaged("the archive uses a filter program this reader does not run");
  if (p.length > rar3_filter_memory) return rar_damaged("a filter block is too large");
  if (pending_.size() >= max_pending_filters) return rar_damaged("too many filter blocks");
  // Starts must not decrease because flush() looks at the front of the queue for the next filter.
  // Equal starts are allowed and let filters be chained.
  if (!pending_.empty() && p.start < pending_.back().start) return rar_damaged("filter blocks out of order");
  pending_.push_back(p);
  return {};
}

RarResult<void> Rar29Decoder::write_span(const std::uint8_t* data, std::uint64_t n) {
  const std::uint64_t done = written_ - file_start_;
  // written_ advances by the full n even when less is output, so it stays in step with the window.
  // With a limit of 100 and 90 done, a span of 30 writes 10 bytes but moves written_ by 30.
  written_ += n;
  // Bytes past the declared size are decoded (the stream may still hold its end mark) but not written.
  if (done >= limit_) return {};
  n = std::min(n, limit_ - done);
  if (n == 0) return {};
  auto r = write_all(*out_, std::span(data, static_cast<std::size_t>(n)));
  if (!r) return rar_fail(RarError::from_io(r.error()));
  return {};
}

RarResult<void> Rar29Decoder::write_out(std::uint64_t from, std::uint64_t to) {
  while (from < to) {
    // Masking maps a stream position to a window index and relies on a power-of-two size. A range
    // that crosses the window's end goes out in two spans.
    const std::uint64_t start = from & (window_.size() - 1);
    const std::uint64_t n = std::min(to - from, window_.size() - start);
    BROSK_TRY(write_span(window_.data() + start, n));
    from += n;
  }
  return {};
}

RarResult<void> Rar29Decoder::flush() {
  if (token_->is_set()) return rar_fail(RarError::cancelled());
  while (written_ < pos_) {
    if (pending_.empty()) {
      BROSK_TRY(write_out(written_, pos_));
      break;
    }
    const Pending f = pending_.front();
    if (f.start < written_) return rar_damaged("a filter block starts in data already written");
    if (f.start > written_) {
      // Writes the plain bytes before the filter's block, or up to pos_ if the block lies further
      // ahead.
      BROSK_TRY(write_out(written_, std::min(f.start, pos_)));
      continue;
    }
    // The block is not fully decoded yet. It stays in the window, and a later flush() tries again.
    if (f.start + f.length > pos_) break;
    filter_data_.resize(f.length);
    // Filters work on a copy, because later matches must still find the unfiltered bytes in the
    // window.
    window_.read(f.start, filter_data_.data(), f.length);
    std::size_t used = 1;
    apply_rar3_filter(f.filter, f.regs, static_cast<std::uint32_t>(f.start - file_start_), filter_data_, filter_scratch_);
    // Filters declared for the same block apply to the output of the one before.
    while (used < pending_.size() && pending_[used].start == f.start && pending_[used].length == filter_data_.size()) {
      apply_rar3_filter(pending_[used].filter, pending_[used].regs, static_cast<std::uint32_t>(f.start - file_start_),
                        filter_data_, filter_scratch_);
      ++used;
    }
    BROSK_TRY(write_span(filter_data_.data(), filter_data_.size()));
    // written_ counts window positions, so it is set from the block's own length and not from the
    // size of the filtered output.
    written_ = f.start + f.length;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  }
  return {};
}

RarResult<void> Rar29Decoder::decode(Reader& packed, std::uint64_t unpacked_size, bool solid, Writer& out,
                                     const CancelToken& token, std::uint64_t ppm_memory_cap) {
  if (!solid) {
    old_dist_.fill(0);
    last_length_ = 0;
    tables_read_ = false;
    old_lengths_.fill(0);
    ppm_escape_ = 2;
    ppm_block_ = false;
    programs_.clear();
    last_program_ = 0;
    // pos_ keeps running across entries. Moving stream_start_ up to it limits the history that
    // copy() passes to the window to this stream.
    stream_start_ = pos_;
  }
  // Waiting filters belong to one entry, while programs_ survives into a solid successor.
  pending_.clear();
  file_start_ = written_ = pos_;
  limit_ = unpacked_size;
  out_ = &out;
  token_ = &token;
  ppm_memory_cap_ = ppm_memory_cap;
  // Flushing by half a window at the latest leaves room for a filter block that is still
  // incomplete. With a 1 MiB window it starts at 512 KiB unwritten.
  const std::uint64_t flush_at = std::min(flush_step, window_.size() / 2);
  const std::uint64_t max_pending = window_.size() - 2 * max_match;

  BitInput in(packed);
  BROSK_TRY(from_io(in.refill()));
  if (!solid || !tables_read_) BROSK_TRY(read_tables(in));

  for (;;) {
    if (in.needs_refill()) BROSK_TRY(from_io(in.refill()));
    if (in.overrun()) break;  // the input ended without an end mark
    if (pos_ - written_ >= flush_at) {
      BROSK_TRY(flush());
      // flush() could not get far enough because a filter still waits for its end; going on would
      // overwrite bytes it needs.
      if (pos_ - written_ > max_pending) return rar_damaged("a filter block does not fit the dictionary");
    }
    if (pos_ - file_start_ > limit_ + overrun_slack) break;
    if (ppm_block_) {
      auto more = decode_ppm_symbol(in);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      continue;
    }
    // Symbols below 256 are literals, 256 to 258 are control codes, 259 to 262 reuse a distance,
    // 263 to 270 are two-byte matches and 271 to 298 are full matches.
    const unsigned sym = main_.decode(in);
    if (sym < 256) {
      window_.put(pos_, static_cast<std::uint8_t>(sym));
      continue;
    }
    if (sym >= 271) {
      const unsigned ls = sym - 271;
      std::uint32_t length = length_base[ls] + 3 + in.bits(length_bits[ls]);
      const unsigned ds = dist_.decode(in);
      std::uint64_t distance = distance_table.base[ds] + 1;
      const unsigned bits = distance_table.bits[ds];
      if (bits > 0) {
        // From slot 10 on, the low four bits of the distance have their own code and the higher
        // ones come raw. Slot 12 has base 64 and five bits: a raw bit of 1 and a low value of 3
        // give 65 + 16 + 3 = 84.
        if (ds > 9) {
          if (bits > 4) distance += std::uint64_t{in.bits(bits - 4)} << 4;
          if (low_dist_repeat_ > 0) {
            --low_dist_repeat_;
            distance += prev_low_dist_;
          } else {
            const unsigned low = low_dist_.decode(in);
            // 16 is no value but a run: this match and the next 15 that need low bits reuse the
            // previous ones.
            if (low == 16) {
              low_dist_repeat_ = 15;
              distance += prev_low_dist_;
            } else {
              distance += low;
              prev_low_dist_ = low;
            }
          }
        } else {
          distance += in.bits(bits);
        }
      }
      // Far matches are coded shorter than they are: a length of 3 at distance 300000 copies 5
      // bytes. last_length_ gets the adjusted value, so symbol 258 repeats the real length.
      if (distance >= 0x2000) {
        ++length;
        if (distance >= 0x40000) ++length;
      }
      insert_old(distance);
      last_length_ = length;
      copy(length, distance);
      continue;
    }
    if (sym == 256) {
      auto more = read_end_of_block(in);
      if (!more) return std::unexpected(more.error());
      if (!*more) break;
      continue;
    }
    if (sym == 257) {
      BROSK_TRY(read_filter_code(in));
      continue;
    }
    if (sym == 258) {
      if (last_length_ != 0) copy(last_length_, old_dist_[0]);
      continue;
    }
    if (sym < 263) {
      const unsigned index = sym - 259;
      const std::uint64_t distance = old_dist_[index];
      // Moves the chosen distance to the front: symbol 261 turns a, b, c, d into c, a, b, d.
      for (unsigned i = index; i > 0; --i) old_dist_[i] = old_dist_[i - 1];
      old_dist_[0] = distance;
      const unsigned ls = rep_len_.decode(in);
      const std::uint32_t length = length_base[ls] + 2 + in.bits(length_bits[ls]);
      last_length_ = length;
      copy(length, distance);
      continue;
    }
    const unsigned ss = sym - 263;
    // Symbol 265 has base 8 and three extra bits, so it reaches distances 9 to 16.
    const std::uint64_t distance = short_base[ss] + 1 + in.bits(short_bits[ss]);
    insert_old(distance);
    last_length_ = 2;
    copy(2, distance);
  }
  BROSK_TRY(flush());
  // Every way out of the loop without an error ends here, so input that ran out early is accepted
  // if the declared size was reached.
  if (written_ - file_start_ < limit_) return rar_damaged("the compressed data end before the entry's size");
  return {};
}

RarResult<bool> Rar29Decoder::decode_ppm_symbol(BitInput& in) {
  const int ch = ppm_->decode(in);
  if (ch < 0) return rar_fail(damaged_stream());
  if (ch != ppm_escape_) {
    window_.put(pos_, static_cast<std::uint8_t>(ch));
    return true;
  }
  const int next = ppm_->decode(in);
  switch (next) {
    // The new tables may begin a Huffman block, in which case decode() leaves the PPMd path on its
    // next pass.
    case 0:
      BROSK_TRY(read_tables(in));
      return true;
    case 2:
      return false;
    case 3: {
      const int first = ppm_->decode(in);
      if (first < 0) return rar_fail(damaged_stream());
      std::uint32_t length = (first & 7) + 1;
      if (length == 7) {
        const int b = ppm_->decode(in);
        if (b < 0) return rar_fail(damaged_stream());
        length = static_cast<std::uint32_t>(b) + 7;
      } else if (length == 8) {
        // The two declarators are evaluated from left to right, so the high byte is decoded first.
        const int b1 = ppm_->decode(in), b2 = ppm_->decode(in);
        if (b1 < 0 || b2 < 0) return rar_fail(damaged_stream());
        length = static_cast<std::uint32_t>(b1) * 256 + static_cast<std::uint32_t>(b2);
      }
      if (length == 0) return rar_fail(damaged_stream());
      std::vector<std::uint8_t> code(length);
      for (auto& c : code) {
        const int b = ppm_->decode(in);
        if (b < 0) return rar_fail(damaged_stream());
        c = static_cast<std::uint8_t>(b);
      }
      BROSK_TRY(add_filter(static_cast<std::uint32_t>(first), code));
      return true;
    }
    case 4: {
      std::uint32_t distance = 0, length = 0;
      // Three bytes of distance, highest first, then one of length: 0, 1, 0, 5 copies 37 bytes
      // from distance 258.
      for (int i = 0; i < 4; ++i) {
        const int b = ppm_->decode(in);
        if (b < 0) return rar_fail(damaged_stream());
        if (i == 3) length = static_cast<std::uint32_t>(b);
        else distance = (distance << 8) + static_cast<std::uint32_t>(b);
      }
      copy(length + 32, std::uint64_t{distance} + 2);
      return true;
    }
    case 5: {
      const int length = ppm_->decode(in);
      if (length < 0) return rar_fail(damaged_stream());
      // Distance 1 repeats the last byte, 4 to 259 times.
      copy(static_cast<std::uint32_t>(length) + 4, 1);
      return true;
    }
    default:
      if (next < 0) return rar_fail(damaged_stream());
      // Any other code stands for the escape byte itself as a literal, so ch is stored and next is
      // dropped.
      window_.put(pos_, static_cast<std::uint8_t>(ch));
      return true;
  }
}

}  // namespace brosk::rar
