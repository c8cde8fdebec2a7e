// Hex and vector-file helpers for the Argon2id and BLAKE2b tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace brosk::test {

inline std::string to_hex(const std::uint8_t* data, std::size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < size; ++i) {
    s += digits[data[i] >> 4];
    s += digits[data[i] & 15];
  }
  return s;
}

template <class Bytes>
std::string to_hex(const Bytes& bytes) {
  return to_hex(bytes.data(), bytes.size());
}

// Lines of a vector file in tests/vectors, without comments and blank lines. A missing file throws, so
// that the test fails loudly rather than finding nothing to compare.
inline std::vector<std::string> vector_lines(const std::string& name) {
  std::ifstream in(vectors_dir() / name);
  if (!in) throw std::runtime_error(name + " not found in " + vectors_dir().string());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

}  // namespace brosk::test
