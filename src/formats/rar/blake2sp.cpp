/*
 * Computes BLAKE2sp digests by dealing the input in 64-byte blocks to eight BLAKE2s leaves and
 * hashing their digests with a root node. Blake2s does the hashing of one node, and its Params
 * make leaves and root differ from each other. Blake2sp gathers 512-byte stripes, one block per
 * leaf, and builds the root only in finish(). Both classes take any number of update() calls
 * followed by a single finish(), which uses up the state.
 */
#include "formats/rar/blake2sp.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/bytes.hpp"

namespace brosk::rar {
namespace {

constexpr std::array<std::uint32_t, 8> iv = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                             0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

// Each row is a permutation of 0 to 15, so every message word enters each round exactly once.
constexpr std::uint8_t sigma[10][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4}, {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13}, {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11}, {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5}, {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
};

void mix(std::uint32_t* v, int a, int b, int c, int d, std::uint32_t x, std::uint32_t y) {
  v[a] = v[a] + v[b] + x;
  v[d] = std::rotr(v[d] ^ v[a], 16);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 12);
  v[a] = v[a] + v[b] + y;
  v[d] = std::rotr(v[d] ^ v[a], 8);
  v[c] = v[c] + v[d];
  v[b] = std::rotr(v[b] ^ v[c], 7);
}

}  // namespace

// Folds the tree parameters into the initial state, so nodes with equal input but different places
// hash differently. For the root of Blake2sp the first word is 32 | 8 << 16 | 2 << 24 =
// 0x02080020.
Blake2s::Blake2s(const Params& p) : h_(iv), last_node_(p.last_node) {
  h_[0] ^= 32u | std::uint32_t{p.fanout} << 16 | std::uint32_t{p.depth} << 24;
  h_[2] ^= static_cast<std::uint32_t>(p.node_offset);
  h_[3] ^= static_cast<std::uint32_t>(p.node_offset >> 32 & 0xFFFF) | std::uint32_t{p.node_depth} << 16 |
           std::uint32_t{p.inner_length} << 24;
}

// Reads exactly 64 bytes from block. counter_ must already include this block's bytes, so both
// callers raise it first.
void Blake2s::compress(const std::uint8_t* block, bool last) {
  std::uint32_t m[16];
  for (int i = 0; i < 16; ++i) m[i] = load_le32(block + 4 * i);
  std::uint32_t v[16];
  for (int i = 0; i < 8; ++i) {
    v[i] = h_[i];
    v[i + 8] = iv[i];
  }
  v[12] ^= counter_[0];
  v[13] ^= counter_[1];
  if (last) {
    v[14] = ~v[14];
    if (last_node_) v[15] = ~v[15];
  }
  for (const auto& s : sigma) {
    // The first four calls mix the columns of the 4x4 state, the next four its diagonals.
    mix(v, 0, 4, 8, 12, m[s[0]], m[s[1]]);
    mix(v, 1, 5, 9, 13, m[s[2]], m[s[3]]);
    mix(v, 2, 6, 10, 14, m[s[4]], m[s[5]]);
    mix(v, 3, 7, 11, 15, m[s[6]], m[s[7]]);
    mix(v, 0, 5, 10, 15, m[s[8]], m[s[9]]);
    mix(v, 1, 6, 11, 12, m[s[10]], m[s[11]]);
    mix(v, 2, 7, 8, 13, m[s[12]], m[s[13]]);
    mix(v, 3, 4, 9, 14, m[s[14]], m[s[15]]);
  }
  for (int i = 0; i < 8; ++i) h_[i] ^= v[i] ^ v[i + 8];
}

void Blake2s::update(std::span<const std::uint8_t> bytes) {
  // The last block is held back until finish(), which compresses it with the final flags.
  while (!bytes.empty()) {
    // Runs only when more input is waiting: a message of exactly 64 bytes stays buffered, while a
    // 65th byte sends the first block on.
    if (filled_ == 64) {
      counter_[0] += 64;
      // A low word smaller than what was just added has wrapped, so carry into the high word.
      if (counter_[0] < 64) ++counter_[1];
      compress(buffer_, false);
      filled_ = 0;
    }
    const std::size_t n = std::min(bytes.size(), 64 - filled_);
    std::memcpy(buffer_ + filled_, bytes.data(), n);
    filled_ += n;
    bytes = bytes.subspan(n);
  }
}

// Pads with zeros but counts only the real bytes, which keeps "a" and "a" plus a zero byte apart.
// Empty input still compresses one zero block with a count of 0.
std::array<std::uint8_t, 32> Blake2s::finish() {
  counter_[0] += static_cast<std::uint32_t>(filled_);
  if (counter_[0] < filled_) ++counter_[1];
  std::memset(buffer_ + filled_, 0, 64 - filled_);
  compress(buffer_, true);
  std::array<std::uint8_t, 32> out;
  for (int i = 0; i < 8; ++i) store_le32(out.data() + 4 * i, h_[i]);
  return out;
}

namespace {
Blake2s::Params leaf_params(unsigned i) {
  // Only the last of the eight leaves carries the last-node flag; the root sets its own in
  // Blake2sp::finish().
  return {.fanout = 8, .depth = 2, .node_offset = i, .node_depth = 0, .inner_length = 32, .last_node = i == 7};
}
}  // namespace

Blake2sp::Blake2sp()
    : leaves_{Blake2s(leaf_params(0)), Blake2s(leaf_params(1)), Blake2s(leaf_params(2)), Blake2s(leaf_params(3)),
              Blake2s(leaf_params(4)), Blake2s(leaf_params(5)), Blake2s(leaf_params(6)), Blake2s(leaf_params(7))} {}

void Blake2sp::update(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t stripe = sizeof buffer_;
  if (filled_ > 0) {
    const std::size_t n = std::min(bytes.size(), stripe - filled_);
    // An empty span may carry a null pointer, which memcpy must not be given.
    if (n > 0) std::memcpy(buffer_ + filled_, bytes.data(), n);
    filled_ += n;
    bytes = bytes.subspan(n);
    if (filled_ < stripe) return;
    // A full stripe is only handed on when more data follows, so that finish() sees the last one.
    if (bytes.empty()) return;
    for (unsigned i = 0; i < 8; ++i) leaves_[i].update(std::span(buffer_ + 64 * i, 64));
    filled_ = 0;
  }
  // Strictly greater, so a full last stripe stays buffered: 1024 bytes into an empty object hash
  // 512 now and keep 512.
  while (bytes.size() > stripe) {
    for (unsigned i = 0; i < 8; ++i) leaves_[i].update(bytes.subspan(64 * i, 64));
    bytes = bytes.subspan(stripe);
  }
  if (!bytes.empty()) std::memcpy(buffer_, bytes.data(), bytes.size());
  filled_ = bytes.size();
}

std::array<std::uint8_t, 32> Blake2sp::finish() {
  Blake2s root({.fanout = 8, .depth = 2, .node_offset = 0, .node_depth = 1, .inner_length = 32, .last_node = true});
  for (unsigned i = 0; i < 8; ++i) {
    // With 100 bytes buffered, leaf 0 gets 64, leaf 1 gets 36 and the others nothing. Every leaf
    // is finished all the same, and in index order, because the root hashes all eight digests in
    // sequence.
    if (filled_ > 64 * i) leaves_[i].update(std::span(buffer_ + 64 * i, std::min<std::size_t>(filled_ - 64 * i, 64)));
    const auto digest = leaves_[i].finish();
    root.update(digest);
  }
  return root.finish();
}

}  // namespace brosk::rar
