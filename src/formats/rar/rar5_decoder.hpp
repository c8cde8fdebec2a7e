// The RAR 5.0 decoder: Huffman-coded LZ over a dictionary of up to the declared size, with the delta,
// E8, E8E9 and ARM filters. One decoder serves a whole archive, so that solid entries continue in the
// dictionary, tables and distances the previous entry left.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/io.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar_error.hpp"
#include "formats/rar/rar_huffman.hpp"
#include "formats/rar/rar_window.hpp"

namespace brosk::rar {

inline constexpr std::uint64_t rar5_max_filter_block = 0x400000;

// Not safe for concurrent use.
class Rar5Decoder {
 public:
  explicit Rar5Decoder(LzWindow window) : window_(std::move(window)) {}

  std::uint64_t window_size() const { return window_.size(); }

  // Decodes one entry's packed stream into out: up to its last block, exactly unpacked_size bytes when
  // that is known. solid continues the previous entry's state; extra_dist selects the larger distance
  // alphabet of algorithm version 1. Damaged data give an Other error, a set token Cancelled, and
  // errors of the source or of out come back as they are (as I/O errors).
  RarResult<void> decode(Reader& packed, std::optional<std::uint64_t> unpacked_size, bool solid, bool extra_dist,
                         Writer& out, const CancelToken& token);

 private:
  struct Filter {
    std::uint64_t start;
    std::uint32_t length;
    std::uint8_t type;
    std::uint8_t channels;
  };
  struct Block {
    std::uint64_t end_bit = 0;
    bool last = false;
    bool tables = false;
  };

  RarResult<void> read_block_header(class BitInput& in, Block& block);
  RarResult<void> read_tables(class BitInput& in, bool extra_dist);
  RarResult<void> read_filter(class BitInput& in);
  RarResult<void> flush(bool final);
  RarResult<void> write_out(std::uint64_t from, std::uint64_t to);
  RarResult<void> write_span(const std::uint8_t* data, std::uint64_t n);
  void apply_filter(const Filter& f, std::vector<std::uint8_t>& data);

  LzWindow window_;
  std::uint64_t pos_ = 0;           // absolute output position of the stream
  std::uint64_t stream_start_ = 0;  // where the current (solid) stream began
  std::array<std::uint64_t, 4> old_dist_{};
  std::uint32_t last_length_ = 0;
  bool tables_read_ = false;
  HuffmanTable main_, dist_, low_dist_, rep_len_;
  std::vector<Filter> filters_;
  std::vector<std::uint8_t> filter_in_, filter_out_;

  // The entry being decoded.
  std::uint64_t file_start_ = 0;
  std::uint64_t written_ = 0;  // absolute position up to which the output was handed on
  std::optional<std::uint64_t> limit_;
  Writer* out_ = nullptr;
  const CancelToken* token_ = nullptr;
};

}  // namespace brosk::rar
