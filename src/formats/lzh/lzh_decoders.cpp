#include "formats/lzh/lzh_decoders.hpp"

#include <cstring>

namespace brosk::lzh {

namespace {

constexpr std::uint16_t rebuild_at = 0x8000;  // the root's count at which the tree is rebuilt
constexpr unsigned lh1_history = 4096;
constexpr unsigned lh1_min_copy = 3;

// The upper six bits of an -lh1- distance have a fixed code: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of
// 6, 24 of 7 and 16 of 8. For every 8-bit prefix: the upper bits it stands for and their code length.
struct DistanceTable {
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> length{};
};

constexpr DistanceTable make_distance_table() {
  constexpr std::array<unsigned, 6> per_length{1, 3, 8, 12, 24, 16};
  DistanceTable t{};
  unsigned prefix = 0;
  unsigned value = 0;
  for (unsigned i = 0; i < per_length.size(); ++i) {
    const unsigned len = i + 3;
    for (unsigned k = 0; k < per_length[i]; ++k, ++value) {
      for (unsigned j = 0; j < (1u << (8 - len)); ++j) {
        t.upper[prefix + j] = static_cast<std::uint8_t>(value);
        t.length[prefix + j] = static_cast<std::uint8_t>(len);
      }
      prefix += 1u << (8 - len);
    }
  }
  return t;
}

constexpr DistanceTable distance_table = make_distance_table();

// The ring position where LArc's methods write their first byte.
constexpr std::uint32_t lzs_ring = 2048;
constexpr std::uint32_t lzs_start = lzs_ring - 17;
constexpr std::uint32_t lz5_ring = 4096;
constexpr std::uint32_t lz5_start = lz5_ring - 18;

// The ring -lz5- starts from: 13 of each byte value, all values up and down, zeros, spaces, zeros.
std::array<std::uint8_t, lz5_ring> lz5_initial_ring() {
  std::array<std::uint8_t, lz5_ring> ring{};
  std::size_t p = 0;
  for (unsigned v = 0; v < 256; ++v)
    for (int k = 0; k < 13; ++k) ring[p++] = static_cast<std::uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<std::uint8_t>(v);
  for (unsigned v = 0; v < 256; ++v) ring[p++] = static_cast<std::uint8_t>(255 - v);
  for (int k = 0; k < 128; ++k) ring[p++] = 0;
  for (int k = 0; k < 110; ++k) ring[p++] = ' ';
  // The last 18 stay zero.
  return ring;
}

// A copy from an absolute position of a ring of `size` written up to `pos`, as a distance back.
std::size_t ring_distance(std::uint32_t pos, std::uint32_t from, std::uint32_t size) {
  return ((pos - from - 1) & (size - 1)) + 1;
}

}  // namespace

Lh1Decoder::Lh1Decoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size)
    : in_(packed, packed_size), out_(lh1_history, unpacked_size, ' ') {
  for (unsigned i = 0; i < codes; ++i) {
    freq_[i] = 1;
    son_[i] = static_cast<std::uint16_t>(i + nodes);
    parent_[i + nodes] = static_cast<std::uint16_t>(i);
  }
  for (unsigned i = 0, j = codes; j <= root; i += 2, ++j) {
    freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
    son_[j] = static_cast<std::uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
  }
  freq_[nodes] = 0xFFFF;  // a sentinel above every count
  parent_[root] = 0;
}

// Halves every leaf's count and builds the tree again from the leaves, keeping the counts sorted.
void Lh1Decoder::rebuild() {
  unsigned j = 0;
  for (unsigned i = 0; i < nodes; ++i) {
    if (son_[i] >= nodes) {
      freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
      son_[j] = son_[i];
      ++j;
    }
  }
  for (unsigned i = 0, n = codes; n < nodes; i += 2, ++n) {
    const std::uint16_t f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
    unsigned k = n - 1;
    while (f < freq_[k]) --k;
    ++k;
    std::memmove(&freq_[k + 1], &freq_[k], (n - k) * sizeof(freq_[0]));
    freq_[k] = f;
    std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof(son_[0]));
    son_[k] = static_cast<std::uint16_t>(i);
  }
  for (unsigned i = 0; i < nodes; ++i) {
    const unsigned k = son_[i];
    if (k >= nodes) {
      parent_[k] = static_cast<std::uint16_t>(i);
    } else {
      parent_[k] = parent_[k + 1] = static_cast<std::uint16_t>(i);
    }
  }
}

// Counts one more use of code, moving each node on its way to the root past the nodes it now
// outnumbers.
void Lh1Decoder::update(unsigned code) {
  if (freq_[root] == rebuild_at) rebuild();
  unsigned c = parent_[code + nodes];
  do {
    const std::uint16_t k = ++freq_[c];
    unsigned l = c + 1;
    if (k > freq_[l]) {
      while (k > freq_[++l]) {
      }
      --l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const unsigned i = son_[c];
      parent_[i] = static_cast<std::uint16_t>(l);
      if (i < nodes) parent_[i + 1] = static_cast<std::uint16_t>(l);
      const unsigned j = son_[l];
      son_[l] = static_cast<std::uint16_t>(i);
      parent_[j] = static_cast<std::uint16_t>(c);
      if (j < nodes) parent_[j + 1] = static_cast<std::uint16_t>(c);
      son_[c] = static_cast<std::uint16_t>(j);
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

IoResult<std::size_t> Lh1Decoder::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  out_.make_room();
  while (!out_.full(buf.size())) {
    if (in_.needs_refill()) BROSK_TRY(in_.refill());
    unsigned c = son_[root];
    while (c < nodes) c = son_[c + in_.bit()];
    c -= nodes;
    update(c);
    if (c < 256) {
      out_.literal(static_cast<std::uint8_t>(c));
    } else {
      const unsigned prefix = in_.peek16() >> 8;
      in_.skip(distance_table.length[prefix]);
      const unsigned back = static_cast<unsigned>(distance_table.upper[prefix]) << 6 | in_.bits(6);
      out_.copy(back + 1, c - 256 + lh1_min_copy);
    }
    if (in_.overrun()) return io_fail(in_.overrun_error());
  }
  return out_.take(buf);
}

LzsDecoder::LzsDecoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size)
    : in_(packed, packed_size), out_(lzs_ring, unpacked_size, ' '), ring_pos_(lzs_start) {}

IoResult<std::size_t> LzsDecoder::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  out_.make_room();
  while (!out_.full(buf.size())) {
    if (in_.needs_refill()) BROSK_TRY(in_.refill());
    if (in_.bit() != 0) {
      out_.literal(static_cast<std::uint8_t>(in_.bits(8)));
      ++ring_pos_;
    } else {
      const std::uint32_t from = in_.bits(11);
      const std::uint32_t length = in_.bits(4) + 2;
      out_.copy(ring_distance(ring_pos_, from, lzs_ring), length);
      ring_pos_ += length;
    }
    if (in_.overrun()) return io_fail(in_.overrun_error());
  }
  return out_.take(buf);
}

Lz5Decoder::Lz5Decoder(Reader& packed, std::uint64_t packed_size, std::uint64_t unpacked_size)
    : in_(packed, packed_size), out_(lz5_ring, unpacked_size, 0), ring_pos_(lz5_start) {
  // The history before the first byte is the ring as it stands, the byte just before the start last.
  const auto ring = lz5_initial_ring();
  auto history = out_.initial_history();
  for (std::uint32_t back = 1; back <= lz5_ring; ++back)
    history[history.size() - back] = ring[(lz5_start - back) & (lz5_ring - 1)];
}

IoResult<std::size_t> Lz5Decoder::read(std::span<std::uint8_t> buf) {
  if (buf.empty()) return 0;
  out_.make_room();
  while (!out_.full(buf.size())) {
    if (in_.needs_refill()) BROSK_TRY(in_.refill());
    if (flags_left_ == 0) {
      flags_ = in_.bits(8);
      flags_left_ = 8;
    }
    const bool literal = flags_ & 1;
    flags_ >>= 1;
    --flags_left_;
    if (literal) {
      out_.literal(static_cast<std::uint8_t>(in_.bits(8)));
      ++ring_pos_;
    } else {
      const std::uint32_t low = in_.bits(8);
      const std::uint32_t high = in_.bits(8);
      const std::uint32_t from = (high & 0xF0) << 4 | low;
      const std::uint32_t length = (high & 0x0F) + 3;
      out_.copy(ring_distance(ring_pos_, from, lz5_ring), length);
      ring_pos_ += length;
    }
    if (in_.overrun()) return io_fail(in_.overrun_error());
  }
  return out_.take(buf);
}

}  // namespace brosk::lzh
