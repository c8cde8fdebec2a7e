#include "formats/arj/arj_fastest_decoder.hpp"

#include <algorithm>
#include <bit>

namespace brosk::arj {

namespace {

// A length code is up to 7 one bits, each adding 2^k, then that many bits; 0 means a literal byte.
constexpr unsigned length_max_ones = 7;
// A distance is 9 bits plus up to 4 more, each announced by a one bit.
constexpr unsigned distance_first_bits = 9;
constexpr unsigned distance_last_bits = 13;
// The farthest distance the code can express, rounded up to a power of two.
constexpr std::size_t history = 1 << 14;

}  // namespace

FastestDecoder::FastestDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size)
    : in_(packed, packed_size), out_(history, unpacked_size, 0) {}

IoResult<std::size_t> FastestDecoder::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  out_.make_room();
  while (!out_.full(buf.size())) {
    if (in_.needs_refill()) BROSK_TRY(in_.refill());
    // k leading one bits (then a zero, unless k is the most there may be) add 2^0 + ... + 2^(k-1).
    const unsigned ones = std::min<unsigned>(std::countl_one(in_.peek64()), length_max_ones);
    in_.skip(ones < length_max_ones ? ones + 1 : ones);
    const std::uint32_t code = (1u << ones) - 1 + in_.bits(ones);
    if (code == 0) {
      out_.literal(static_cast<std::uint8_t>(in_.bits(8)));
    } else {
      const unsigned more = std::min<unsigned>(std::countl_one(in_.peek64()), distance_last_bits - distance_first_bits);
      in_.skip(more < distance_last_bits - distance_first_bits ? more + 1 : more);
      const unsigned width = distance_first_bits + more;
      const std::uint32_t back = (1u << width) - (1u << distance_first_bits) + in_.bits(width);
      // Lengths start at 3: code 1 copies three bytes.
      out_.copy(std::size_t{back} + 1, std::size_t{code} + 2);
    }
    if (in_.overrun()) return io_fail(in_.overrun_error());
  }
  return out_.take(buf);
}

}  // namespace brosk::arj
