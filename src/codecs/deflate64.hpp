// A decoder of Deflate64 (enhanced deflate): a 64 KiB window, length code 285 with 16 extra bits and
// distance codes 30 and 31.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "codecs/decoder_source.hpp"
#include "core/io.hpp"

namespace brosk {

// Reads the decoded bytes of the raw Deflate64 stream in `in`, up to the end of its final block.
// Damaged or truncated data gives InvalidData; errors of `in` pass through unchanged. Not thread-safe.
class Deflate64Reader final : public Reader {
 public:
  explicit Deflate64Reader(DecoderSource in);
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  enum class State : std::uint8_t { BlockHeader, Stored, Huffman, Done };
  // One Huffman code: a lookup by the next 9 input bits for the short codes, and the canonical counts and
  // symbol order for the longer ones, so that a block's tables cost little to build whatever its codes.
  struct Code {
    std::vector<std::uint16_t> fast;        // symbol | length << 9; 0 = a longer code or none
    std::array<std::uint16_t, 16> count{};  // how many codes have each length
    std::vector<std::uint16_t> symbols;     // by length, then by symbol value
  };
  static bool build_code(std::span<const std::uint8_t> lengths, Code& code);
  static const Code& fixed_lit();
  static const Code& fixed_dist();
  IoResult<void> refill();
  IoResult<std::uint32_t> bits(unsigned n);
  IoResult<std::uint16_t> decode(const Code& code);
  IoResult<void> read_block_header();
  IoResult<void> read_dynamic_tables();

  DecoderSource in_;
  std::vector<std::uint8_t> inbuf_;
  std::size_t in_pos_ = 0;
  std::size_t in_len_ = 0;
  bool in_eof_ = false;
  std::uint64_t bitbuf_ = 0;
  unsigned bitcount_ = 0;
  std::vector<std::uint8_t> window_;
  std::uint64_t total_out_ = 0;
  State state_ = State::BlockHeader;
  bool final_block_ = false;
  std::uint32_t stored_left_ = 0;
  std::uint32_t copy_len_ = 0;
  std::uint32_t copy_dist_ = 0;
  Code lit_;
  Code dist_;
  Code lengths_code_;
  const Code* cur_lit_ = nullptr;
  const Code* cur_dist_ = nullptr;
};

}  // namespace brosk
