// Builds .klna containers for the tests straight from the Kalyna and Argon2id primitives, with the
// frame layout, associated data, counter block and padding written out here independently of the reader,
// so that a fault shared by reader and writer code cannot hide. Also the pieces for damaged containers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "crypto/kalyna.hpp"
#include "klna/klna_format.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

struct ContainerLayout {
  std::string password = "correct horse battery";
  KdfParams kdf{8, 1, 1};  // cheap on purpose
  std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::uint8_t version = 2;
  std::uint8_t content_type = 1;
  std::uint8_t kdf_id = 1;
  std::uint8_t cipher_id = 1;
  std::array<std::uint8_t, 3> reserved{};
  std::string name;
};

inline constexpr std::size_t frame_on_disk = 1 + 4 + 1048576 + 32;  // a full frame with flag, length, tag

// The stored header: 36 fixed bytes, the name length, the name.
std::vector<std::uint8_t> container_header(const ContainerLayout& layout);
// The Argon2id key of the layout's password and salt, expanded.
std::unique_ptr<KalynaKey> container_key(const ContainerLayout& layout);
// The last frame's plaintext: content, 0x80, zeros to a multiple of 32.
std::vector<std::uint8_t> padded(std::span<const std::uint8_t> content);
// One frame as stored: flag, length, the ciphertext of `plain`, the tag.
std::vector<std::uint8_t> sealed_frame(const KalynaKey& key, std::span<const std::uint8_t> header,
                                       std::uint64_t index, std::uint8_t flag, std::span<const std::uint8_t> plain);
// A whole container of `content`, cut into frames as the writer does.
std::vector<std::uint8_t> build_container(std::span<const std::uint8_t> content, const ContainerLayout& layout = {});

// Content generated on the fly for large containers: byte i of the content.
std::uint8_t pattern_byte(std::uint64_t offset);
// Writes a container of `size` pattern bytes to `out` frame by frame (nothing is held whole).
void write_pattern_container(Writer& out, std::uint64_t size, const ContainerLayout& layout = {});

// Where frame i begins in a container with this header.
inline std::size_t frame_offset(std::size_t header_size, std::size_t index) { return header_size + index * frame_on_disk; }

}  // namespace brosk::test
