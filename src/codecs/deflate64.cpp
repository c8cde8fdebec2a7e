/*
 * Decodes a raw Deflate64 stream on demand: read loops over a state machine that takes a block
 * header, then stored bytes or Huffman symbols, until the caller's buffer is full or the final
 * block ends. Input flows from the source through inbuf_ into the 64-bit bitbuf_, from which bits
 * and decode take their fields, lowest bit first. Every output byte goes both to the caller and
 * into the circular window_, which later matches copy from. State, bit buffer and a half-copied
 * match live in members, so a read may stop anywhere and the next one carries on.
 */
#include "codecs/deflate64.hpp"

#include <array>

namespace brosk {

namespace {

constexpr unsigned fast_bits = 9;
constexpr std::size_t fast_size = std::size_t{1} << fast_bits;
constexpr unsigned max_code_length = 15;
constexpr std::uint64_t window_size = 65536;
constexpr unsigned length_shift = 9;  // fast entry: symbol in the low 9 bits, code length above

constexpr std::array<std::uint16_t, 29> length_base{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<std::uint8_t, 29> length_extra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<std::uint16_t, 32> dist_base{1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                                  49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                                  2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<std::uint8_t, 32> dist_extra{0, 0, 0, 0, 1, 1, 2, 2, 3,  3,  4,  4,  5,  5,  6,  6,
                                                  7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<std::uint8_t, 19> code_length_order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

std::unexpected<IoError> damaged(const char* what) { return io_fail(IoErrorKind::InvalidData, what); }

}  // namespace

// Returns false for an over-subscribed code. An incomplete code is accepted; a bit pattern that belongs
// to no code is rejected when it is met.
bool Deflate64Reader::build_code(std::span<const std::uint8_t> lengths, Code& code) {
  code.count.fill(0);
  for (std::uint8_t l : lengths) ++code.count[l];
  // Length 0 means that a symbol has no code; counted, these symbols would shift the first code of
  // length 1 below.
  code.count[0] = 0;
  int left = 1;
  for (unsigned l = 1; l <= max_code_length; ++l) {
    // left is the number of codes of length l still free, doubling with each further bit. Three
    // codes of length 1 give 1 * 2 - 3 = -1, more than can exist.
    left = left * 2 - code.count[l];
    if (left < 0) return false;
  }
  std::array<std::uint16_t, max_code_length + 2> offset{};
  for (unsigned l = 1; l <= max_code_length; ++l) offset[l + 1] = static_cast<std::uint16_t>(offset[l] + code.count[l]);
  code.symbols.assign(offset[max_code_length + 1], 0);
  std::array<std::uint32_t, max_code_length + 1> next{};
  std::uint32_t first = 0;
  for (unsigned l = 1; l <= max_code_length; ++l) {
    // Codes of one length are consecutive and start after the shorter ones. For symbols 0 to 3
    // with lengths 2, 1, 3, 3 the first codes are 0, 2 (binary 10) and 6 (binary 110) for lengths
    // 1, 2 and 3.
    first = (first + code.count[l - 1]) << 1;
    next[l] = first;
  }
  code.fast.assign(fast_size, 0);
  for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
    unsigned l = lengths[sym];
    if (l == 0) continue;
    code.symbols[offset[l]++] = static_cast<std::uint16_t>(sym);
    std::uint32_t c = next[l]++;
    if (l > fast_bits) continue;
    // A code arrives highest bit first, but the first bit to arrive is the lowest of bitbuf_, so
    // the index is the code reversed. Code 110 of length 3 becomes 011, and its entry fills slots
    // 3, 11, 19 and so on in steps of 8, whatever bits follow it.
    std::uint32_t rev = 0;
    for (unsigned i = 0; i < l; ++i) rev |= ((c >> i) & 1u) << (l - 1 - i);
    auto entry = static_cast<std::uint16_t>(sym | (l << length_shift));
    for (std::uint32_t k = rev; k < fast_size; k += 1u << l) code.fast[k] = entry;
  }
  return true;
}

const Deflate64Reader::Code& Deflate64Reader::fixed_lit() {
  // Built once and shared by all readers. The result of build_code can be dropped, as these
  // lengths fill the code space exactly: 24/128 + 152/256 + 112/512 = 1.
  static const Code code = [] {
    std::array<std::uint8_t, 288> l{};
    for (std::size_t i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    Code c;
    build_code(l, c);
    return c;
  }();
  return code;
}

const Deflate64Reader::Code& Deflate64Reader::fixed_dist() {
  static const Code code = [] {
    std::array<std::uint8_t, 32> d{};
    d.fill(5);
    Code c;
    build_code(d, c);
    return c;
  }();
  return code;
}

Deflate64Reader::Deflate64Reader(DecoderSource in)
    : in_(std::move(in)), inbuf_(32768), window_(window_size) {}

IoResult<void> Deflate64Reader::refill() {
  // Loading whole bytes up to 56 bits keeps the shift inside the 64-bit buffer. At the end of the
  // input this returns success with fewer bits, so callers must compare bitcount_ with what they
  // need; the bits above bitcount_ are then zero.
  while (bitcount_ <= 56) {
    if (in_pos_ == in_len_) {
      if (in_eof_) return {};
      auto n = read_some(in_.reader(), inbuf_);
      if (!n) return std::unexpected(std::move(n).error());
      in_pos_ = 0;
      in_len_ = *n;
      if (*n == 0) {
        in_eof_ = true;
        return {};
      }
    }
    bitbuf_ |= static_cast<std::uint64_t>(inbuf_[in_pos_++]) << bitcount_;
    bitcount_ += 8;
  }
  return {};
}

IoResult<std::uint32_t> Deflate64Reader::bits(unsigned n) {
  if (n == 0) return 0u;
  if (bitcount_ < n) {
    BROSK_TRY(refill());
    if (bitcount_ < n) return damaged("Deflate64 data ends early");
  }
  auto v = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t{1} << n) - 1));
  bitbuf_ >>= n;
  bitcount_ -= n;
  return v;
}

IoResult<std::uint16_t> Deflate64Reader::decode(const Code& code) {
  if (bitcount_ < max_code_length) BROSK_TRY(refill());
  std::uint16_t entry = code.fast[bitbuf_ & (fast_size - 1)];
  if (entry != 0) {
    unsigned len = entry >> length_shift;
    if (len > bitcount_) return damaged("Deflate64 data ends early");
    bitbuf_ >>= len;
    bitcount_ -= len;
    return static_cast<std::uint16_t>(entry & ((1u << length_shift) - 1));
  }
  // A code longer than the fast lookup: walk the canonical code one bit at a time.
  std::uint32_t value = 0, first = 0, index = 0;
  // The walk starts at length 1, although short codes were handled above, because first and index
  // add up over all lengths. With the lengths 2, 1, 3, 3, the bits 111 reach length 3 with value
  // 7, first 6 and index 2, giving symbols[3]. value never falls below first, so the unsigned
  // difference cannot wrap.
  for (unsigned len = 1; len <= max_code_length; ++len) {
    if (len > bitcount_) return damaged("Deflate64 data ends early");
    value |= static_cast<std::uint32_t>(bitbuf_ >> (len - 1)) & 1u;
    std::uint32_t count = code.count[len];
    if (value - first < count) {
      bitbuf_ >>= len;
      bitcount_ -= len;
      return code.symbols[index + value - first];
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return damaged("Deflate64 data holds an invalid code");
}

IoResult<void> Deflate64Reader::read_dynamic_tables() {
  auto hlit = bits(5);
  if (!hlit) return std::unexpected(std::move(hlit).error());
  auto hdist = bits(5);
  if (!hdist) return std::unexpected(std::move(hdist).error());
  auto hclen = bits(4);
  if (!hclen) return std::unexpected(std::move(hclen).error());
  std::size_t nlit = *hlit + 257;
  std::size_t ndist = *hdist + 1;
  std::array<std::uint8_t, 19> cl{};
  for (std::size_t i = 0; i < *hclen + 4; ++i) {
    auto v = bits(3);
    if (!v) return std::unexpected(std::move(v).error());
    cl[code_length_order[i]] = static_cast<std::uint8_t>(*v);
  }
  if (!build_code(cl, lengths_code_)) return damaged("Deflate64 data holds a bad code-length code");
  std::array<std::uint8_t, 288 + 32> lengths{};
  std::size_t n = 0;
  // The lengths of both codes form one sequence, so a repeat may run from the literal lengths into
  // the distance lengths; they are split only after the loop.
  while (n < nlit + ndist) {
    auto sym = decode(lengths_code_);
    if (!sym) return std::unexpected(std::move(sym).error());
    if (*sym < 16) {
      lengths[n++] = static_cast<std::uint8_t>(*sym);
      continue;
    }
    std::uint8_t value = 0;
    std::uint32_t repeat = 0;
    if (*sym == 16) {
      if (n == 0) return damaged("Deflate64 data repeats a length before the first");
      value = lengths[n - 1];
      auto r = bits(2);
      if (!r) return std::unexpected(std::move(r).error());
      repeat = 3 + *r;
    } else if (*sym == 17) {
      auto r = bits(3);
      if (!r) return std::unexpected(std::move(r).error());
      repeat = 3 + *r;
    } else {
      auto r = bits(7);
      if (!r) return std::unexpected(std::move(r).error());
      repeat = 11 + *r;
    }
    // Checked before writing: nlit + ndist is at most 288 + 32, the size of lengths.
    if (n + repeat > nlit + ndist) return damaged("Deflate64 code lengths overflow the table");
    for (std::uint32_t i = 0; i < repeat; ++i) lengths[n++] = value;
  }
  if (lengths[256] == 0) return damaged("Deflate64 block has no end code");
  if (!build_code(std::span(lengths).first(nlit), lit_)) return damaged("Deflate64 literal code is over-subscribed");
  if (!build_code(std::span(lengths).subspan(nlit, ndist), dist_))
    return damaged("Deflate64 distance code is over-subscribed");
  cur_lit_ = &lit_;
  cur_dist_ = &dist_;
  return {};
}

IoResult<void> Deflate64Reader::read_block_header() {
  auto head = bits(3);
  if (!head) return std::unexpected(std::move(head).error());
  // Bit 0 marks the final block and the two bits above it give the type: 5 (binary 101) is a final
  // block with dynamic tables.
  final_block_ = (*head & 1) != 0;
  switch (*head >> 1) {
    case 0: {
      // Stored: skip to the byte boundary, then LEN and its complement.
      bitbuf_ >>= bitcount_ % 8;
      bitcount_ -= bitcount_ % 8;
      auto len = bits(16);
      if (!len) return std::unexpected(std::move(len).error());
      auto nlen = bits(16);
      if (!nlen) return std::unexpected(std::move(nlen).error());
      if ((*len ^ 0xFFFFu) != *nlen) return damaged("Deflate64 stored block has a bad length");
      stored_left_ = *len;
      state_ = State::Stored;
      return {};
    }
    case 1:
      cur_lit_ = &fixed_lit();
      cur_dist_ = &fixed_dist();
      state_ = State::Huffman;
      return {};
    case 2:
      BROSK_TRY(read_dynamic_tables());
      state_ = State::Huffman;
      return {};
    default:
      return damaged("Deflate64 data holds a bad block type");
  }
}

IoResult<std::size_t> Deflate64Reader::read(std::span<std::uint8_t> buf) {
  std::size_t out = 0;
  auto emit = [&](std::uint8_t b) {
    window_[total_out_ % window_size] = b;
    ++total_out_;
    buf[out++] = b;
  };
  while (out < buf.size()) {
    if (copy_len_ > 0) {
      while (copy_len_ > 0 && out < buf.size()) {
        // Copying byte by byte lets a match overlap its own output: distance 1 and length 5 repeat
        // the last byte five times. At the largest distance, 65536, the source is the very slot
        // that emit overwrites, so it must be read first.
        emit(window_[(total_out_ - copy_dist_) % window_size]);
        --copy_len_;
      }
      continue;
    }
    switch (state_) {
      case State::Done:
        return out;
      case State::BlockHeader:
        BROSK_TRY(read_block_header());
        break;
      case State::Stored: {
        if (stored_left_ == 0) {
          state_ = final_block_ ? State::Done : State::BlockHeader;
          break;
        }
        auto b = bits(8);
        if (!b) return std::unexpected(std::move(b).error());
        emit(static_cast<std::uint8_t>(*b));
        --stored_left_;
        break;
      }
      case State::Huffman: {
        auto sym = decode(*cur_lit_);
        if (!sym) return std::unexpected(std::move(sym).error());
        if (*sym < 256) {
          emit(static_cast<std::uint8_t>(*sym));
          break;
        }
        if (*sym == 256) {
          state_ = final_block_ ? State::Done : State::BlockHeader;
          break;
        }
        std::size_t li = *sym - 257u;
        // Symbols 286 and 287 have codes in the fixed table but no length, and stop here. Symbol
        // 285 gives index 28, base 3 plus 16 extra bits, so lengths from 3 to 65538.
        if (li >= length_base.size()) return damaged("Deflate64 data holds a bad length code");
        auto extra = bits(length_extra[li]);
        if (!extra) return std::unexpected(std::move(extra).error());
        auto dsym = decode(*cur_dist_);
        if (!dsym) return std::unexpected(std::move(dsym).error());
        if (*dsym >= dist_base.size()) return damaged("Deflate64 data holds a bad distance code");
        auto dextra = bits(dist_extra[*dsym]);
        if (!dextra) return std::unexpected(std::move(dextra).error());
        std::uint32_t dist = dist_base[*dsym] + *dextra;
        // Window slots not yet written hold zeros, not output, so a distance may not exceed the
        // bytes produced so far.
        if (dist > total_out_) return damaged("Deflate64 data refers before its start");
        copy_len_ = length_base[li] + *extra;
        copy_dist_ = dist;
        break;
      }
    }
  }
  return out;
}

}  // namespace brosk
