/*
 * Turns hex text and the known-answer file into the bytes, blocks and keys that the Kalyna tests
 * use. Bad lengths and a missing file throw, so a test fails at once instead of comparing wrong
 * data.
 */
#include "kalyna_test_util.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "support/test_support.hpp"

namespace brosk::test {

std::vector<std::uint8_t> from_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Digits are upper case, so expected strings compared with the result must be upper case too.
std::string to_hex(const std::uint8_t* data, std::size_t size) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}

std::vector<std::map<std::string, std::string>> kalyna_vectors() {
  std::ifstream in(vectors_dir() / "kalyna256.txt");
  if (!in) throw std::runtime_error("kalyna256.txt not found in " + vectors_dir().string());
  std::vector<std::map<std::string, std::string>> sections;
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    if (line.empty()) {
      in_section = false;
      continue;
    }
    if (line[0] == '#') {
      // A blank line closes a section and the next # line opens a new one; further # lines before
      // a blank are plain comments.
      if (!in_section) sections.emplace_back();
      in_section = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || sections.empty()) continue;
    // Splits at the first equals sign, and a repeated name keeps its last value.
    sections.back()[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return sections;
}

KalynaBlock block_from(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() != 32) throw std::invalid_argument("a block is 32 bytes");
  KalynaBlock block;
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

// Shares the 32-byte check of block_from, including its exception.
std::array<std::uint8_t, 32> key_from(const std::vector<std::uint8_t>& bytes) { return block_from(bytes); }

}  // namespace brosk::test
