/*
 * Decodes blocks of Huffman-coded commands into literals and copies until the caller's request can
 * be met or the entry is complete. read() drives it: when a block's commands are used up it reads
 * the next header, in which the first code decodes the lengths of the main code, so the order of
 * the tables is fixed. Bits are taken first and in_.overrun() is checked afterwards, so a decoded
 * value counts only once that check has passed.
 */
#include "codecs/lzh_block_decoder.hpp"

#include <array>

namespace brosk {

namespace {

constexpr unsigned main_symbols = 510;   // 256 literals, copy lengths 3 to 256
constexpr unsigned length_symbols = 19;  // lengths 1 to 16, and three kinds of runs of unused symbols
constexpr unsigned length_count_bits = 5;
constexpr unsigned main_count_bits = 9;
constexpr unsigned min_copy = 3;

std::unexpected<IoError> bad_table() { return io_fail(IoErrorKind::InvalidData, "invalid Huffman table"); }
std::unexpected<IoError> bad_code() { return io_fail(IoErrorKind::InvalidData, "invalid Huffman code"); }

}  // namespace

// The history is as long as the farthest codable distance: with 14 distance codes it is 8192
// bytes, and code 13 reaches 4096 + 4095 + 1 = 8192.
LzhBlockDecoder::LzhBlockDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size,
                                 LzhBlockFormat format)
    : format_(format),
      in_(packed, packed_size),
      out_(std::size_t{1} << (format.distance_codes - 1), unpacked_size, format.fill) {}

IoResult<void> LzhBlockDecoder::more_bits() {
  if (in_.needs_refill()) BROSK_TRY(in_.refill());
  if (in_.overrun()) return io_fail(in_.overrun_error());
  return {};
}

// The lengths of a small code: a count, then each length as three bits, 7 continued in unary. After
// the first zeros_after lengths two bits say how many unused symbols follow.
IoResult<void> LzhBlockDecoder::read_length_code(PrefixCode& code, unsigned count_bits, unsigned max_symbols,
                                                 int zeros_after) {
  BROSK_TRY(more_bits());
  const unsigned n = in_.bits(count_bits);
  // A count of 0 means that one symbol, named directly, makes up the whole code.
  if (n == 0) {
    const unsigned single = in_.bits(count_bits);
    if (single >= max_symbols) return bad_table();
    code.set_single(static_cast<std::uint16_t>(single));
    return {};
  }
  if (n > max_symbols) return bad_table();
  std::array<std::uint8_t, 32> lengths{};
  unsigned i = 0;
  while (i < n) {
    BROSK_TRY(more_bits());
    unsigned len = in_.bits(3);
    // The bits 111 110 give 9: 7, plus one for each 1 bit before the closing 0.
    if (len == 7) {
      while (in_.bit() != 0) {
        if (++len > PrefixCode::max_length) return bad_table();
      }
    }
    lengths[i++] = static_cast<std::uint8_t>(len);
    // Passing -1 turns this off, since i is at least 1 here.
    if (static_cast<int>(i) == zeros_after) {
      for (unsigned zeros = in_.bits(2); zeros > 0 && i < n; --zeros) lengths[i++] = 0;
    }
  }
  // Symbols from n on keep length 0, which marks them unused.
  if (!code.build(std::span(lengths).first(max_symbols))) return bad_table();
  return {};
}

IoResult<void> LzhBlockDecoder::read_main_code() {
  BROSK_TRY(more_bits());
  const unsigned n = in_.bits(main_count_bits);
  if (n == 0) {
    const unsigned single = in_.bits(main_count_bits);
    if (single >= main_symbols) return bad_table();
    main_code_.set_single(static_cast<std::uint16_t>(single));
    return {};
  }
  if (n > main_symbols) return bad_table();
  std::array<std::uint8_t, main_symbols> lengths{};
  unsigned i = 0;
  while (i < n) {
    BROSK_TRY(more_bits());
    const int c = lengths_code_.decode(in_);
    if (c < 0) return bad_table();
    if (c > 2) {
      lengths[i++] = static_cast<std::uint8_t>(c - 2);
      continue;
    }
    // Symbol 0 skips one unused main symbol, 1 skips 3 to 18, and 2 skips 20 to 531; the loop cuts
    // a run at n.
    unsigned run = c == 0 ? 1 : c == 1 ? in_.bits(4) + 3 : in_.bits(main_count_bits) + 20;
    for (; run > 0 && i < n; --run) lengths[i++] = 0;
  }
  if (!main_code_.build(lengths)) return bad_table();
  return {};
}

IoResult<void> LzhBlockDecoder::read_block_header() {
  BROSK_TRY(more_bits());
  block_left_ = in_.bits(16);
  BROSK_TRY(read_length_code(lengths_code_, length_count_bits, length_symbols, 3));
  BROSK_TRY(read_main_code());
  BROSK_TRY(read_length_code(distance_code_, format_.distance_count_bits, format_.distance_codes, -1));
  // read() goes straight back to its loop after a header, past its own overrun check, so a header
  // that ran beyond the packed data has to fail here.
  return more_bits();
}

IoResult<std::size_t> LzhBlockDecoder::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  out_.make_room();
  // A copy may produce more than was asked for; the surplus waits in out_ for the next call.
  while (!out_.full(buf.size())) {
    if (in_.needs_refill()) BROSK_TRY(in_.refill());
    // A block of no commands is followed by another header, as every reader of the format takes it.
    if (block_left_ == 0) {
      BROSK_TRY(read_block_header());
      continue;
    }
    --block_left_;
    const int c = main_code_.decode(in_);
    if (c < 0) return bad_code();
    if (c < 256) {
      out_.literal(static_cast<std::uint8_t>(c));
    } else {
      const int d = distance_code_.decode(in_);
      if (d < 0) return bad_code();
      // For d = 5 this is 16 plus four more bits, 16 to 31, and the copy goes back 17 to 32 bytes.
      const std::uint32_t back = d <= 1 ? static_cast<std::uint32_t>(d) : (1u << (d - 1)) + in_.bits(d - 1);
      // Symbol 256 copies 3 bytes and symbol 509 copies 256.
      if (!out_.copy(std::size_t{back} + 1, static_cast<std::size_t>(c) - 256 + min_copy)) return bad_code();
    }
    if (in_.overrun()) return io_fail(in_.overrun_error());
  }
  return out_.take(buf);
}

}  // namespace brosk
