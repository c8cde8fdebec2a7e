// Helpers of the Kalyna tests: hex, the known-answer file and blocks as words.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "crypto/kalyna.hpp"

namespace brosk::test {

std::vector<std::uint8_t> from_hex(const std::string& hex);
std::string to_hex(const std::uint8_t* data, std::size_t size);
template <class Bytes>
std::string to_hex(const Bytes& bytes) {
  return to_hex(bytes.data(), bytes.size());
}

// The sections of ../shared/vectors/kalyna256.txt in file order, each a map of its key=value lines.
std::vector<std::map<std::string, std::string>> kalyna_vectors();

KalynaBlock block_from(const std::vector<std::uint8_t>& bytes);
std::array<std::uint8_t, 32> key_from(const std::vector<std::uint8_t>& bytes);

}  // namespace brosk::test
