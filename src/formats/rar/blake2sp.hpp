// BLAKE2s and its 8-way tree form BLAKE2sp (32-byte digests), the file hash of RAR 5.0 archives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace brosk::rar {

// Incremental unkeyed BLAKE2s with a 32-byte digest and the tree parameters BLAKE2sp sets. Not safe
// for concurrent use.
class Blake2s {
 public:
  struct Params {
    std::uint8_t fanout = 1;
    std::uint8_t depth = 1;
    std::uint64_t node_offset = 0;  // 48 bits
    std::uint8_t node_depth = 0;
    std::uint8_t inner_length = 0;
    bool last_node = false;
  };
  Blake2s() : Blake2s(Params{}) {}
  explicit Blake2s(const Params& params);

  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> finish();

 private:
  void compress(const std::uint8_t* block, bool last);

  std::array<std::uint32_t, 8> h_{};
  std::array<std::uint32_t, 2> counter_{};
  std::uint8_t buffer_[64]{};
  std::size_t filled_ = 0;
  bool last_node_;
};

// BLAKE2sp: eight BLAKE2s leaves fed with 64-byte blocks in turn, and a root over their digests.
class Blake2sp {
 public:
  Blake2sp();
  void update(std::span<const std::uint8_t> bytes);
  std::array<std::uint8_t, 32> finish();

 private:
  std::array<Blake2s, 8> leaves_;
  std::uint8_t buffer_[8 * 64]{};
  std::size_t filled_ = 0;
};

}  // namespace brosk::rar
