// The RAR 2.9-4.x decoder: Huffman-coded LZ blocks and PPMd blocks that take turns inside one stream,
// and the standard filters the stream asks for. One decoder serves a whole archive, so that solid
// entries continue in the dictionary, tables, filters and model the previous entry left.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/io.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/rar3_filters.hpp"
#include "formats/rar/rar_error.hpp"
#include "formats/rar/rar_huffman.hpp"
#include "formats/rar/rar_window.hpp"

namespace brosk::rar {

class BitInput;
class Rar29Ppm;

// Not safe for concurrent use.
class Rar29Decoder {
 public:
  explicit Rar29Decoder(LzWindow window);
  ~Rar29Decoder();
  std::uint64_t window_size() const { return window_.size(); }

  // Decodes one entry's packed stream into out: unpacked_size bytes, up to the stream's end-of-file
  // mark. solid continues the previous entry's state. Damaged data give an Other error, a set token
  // Cancelled, errors of the source or of out come back as I/O errors. ppm_memory_cap bounds the
  // model size a PPMd block may ask for.
  RarResult<void> decode(Reader& packed, std::uint64_t unpacked_size, bool solid, Writer& out,
                         const CancelToken& token, std::uint64_t ppm_memory_cap);

 private:
  struct Pending {
    std::uint64_t start;
    std::uint32_t length;
    Rar3Filter filter;
    std::uint32_t regs[7];
  };
  struct Program {
    Rar3Filter filter;
    std::uint32_t last_length = 0;
  };

  RarResult<bool> read_tables(BitInput& in);
  RarResult<bool> read_end_of_block(BitInput& in);
  RarResult<void> read_filter_code(BitInput& in);
  RarResult<void> add_filter(std::uint32_t first_byte, std::span<const std::uint8_t> code);
  RarResult<void> flush();
  RarResult<void> write_span(const std::uint8_t* data, std::uint64_t n);
  RarResult<void> write_out(std::uint64_t from, std::uint64_t to);
  RarResult<bool> decode_ppm_symbol(BitInput& in);
  void copy(std::uint32_t length, std::uint64_t distance) {
    window_.copy(pos_, distance, length, std::min(pos_ - stream_start_, window_.size()));
  }
  void insert_old(std::uint64_t distance) {
    old_dist_[3] = old_dist_[2];
    old_dist_[2] = old_dist_[1];
    old_dist_[1] = old_dist_[0];
    old_dist_[0] = distance;
  }

  LzWindow window_;
  std::uint64_t pos_ = 0;
  std::uint64_t stream_start_ = 0;
  std::array<std::uint64_t, 4> old_dist_{};
  std::uint32_t last_length_ = 0;
  std::uint32_t prev_low_dist_ = 0;
  std::uint32_t low_dist_repeat_ = 0;
  bool tables_read_ = false;
  bool ppm_block_ = false;
  int ppm_escape_ = 2;
  std::array<std::uint8_t, 404> old_lengths_{};
  HuffmanTable main_, dist_, low_dist_, rep_len_;
  std::vector<Program> programs_;
  std::uint32_t last_program_ = 0;
  std::vector<Pending> pending_;
  std::vector<std::uint8_t> filter_data_, filter_scratch_;
  std::unique_ptr<Rar29Ppm> ppm_;
  std::uint64_t ppm_memory_cap_ = 0;

  std::uint64_t file_start_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t limit_ = 0;
  Writer* out_ = nullptr;
  const CancelToken* token_ = nullptr;
};

}  // namespace brosk::rar
