// PPMd variant H: the context model of 7z's PPMd method and of RAR 2.9-4.x text blocks. The model
// predicts each byte from the bytes before it; a range decoder (ppmd_range.hpp) turns those predictions
// and the compressed bytes back into bytes. The same model serves both formats: 7z pairs it with
// SevenZipRangeDecoder, RAR with CarrylessRangeDecoder.
//
// Memory: the model works inside one arena of the size the stream names, taken once by create() and
// reused by every restart(). When the arena fills up the model starts over by itself, as the encoder did.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/ppmd_common.hpp"
#include "codecs/ppmd_units.hpp"
#include "core/result.hpp"

namespace brosk::ppmd {

class PpmdH : private UnitArena<PpmdH> {
 public:
  static constexpr unsigned min_order = 2;
  static constexpr unsigned max_order = 64;
  static constexpr std::uint32_t min_memory = 1u << 11;
  static constexpr std::uint32_t max_memory = 0xFFFFFFFFu - 12 * 3;
  static constexpr int end_mark = -1;    // the encoder's end-of-data mark
  static constexpr int data_error = -2;  // the compressed bytes cannot come from an encoder

  // A model with an arena of memory_size bytes (min_memory to max_memory). Unsupported for a size out of
  // range, Other when the memory cannot be had. Call restart() before the first symbol.
  static IoResult<std::unique_ptr<PpmdH>> create(std::uint32_t memory_size);
  ~PpmdH();

  // Empties the model and sets its order (min_order to max_order; the caller checks the range).
  void restart(unsigned order);

  // Decodes the next symbol: 0-255, end_mark or data_error. After data_error the model is in no
  // defined state: restart it before decoding again. Instantiated for SevenZipRangeDecoder and
  // CarrylessRangeDecoder.
  template <class RangeDecoder>
  int decode_symbol(RangeDecoder& rc);

 private:
  friend class UnitArena<PpmdH>;
  struct Context;
  struct Node;

  explicit PpmdH(std::uint32_t memory_size, ArenaBytes arena);

  Context* context(std::uint32_t r) const;
  State* stats(const Context* c) const;
  static State* one_state(Context* c);
  Context* suffix(const Context* c) const;

  void insert_node(void* node, unsigned index);
  void* remove_node(unsigned index);
  void glue_free_blocks();
  Context* alloc_context();

  void restart_model();
  Context* create_successors();
  void update_model();
  void rescale();
  void next_context();
  void update1();
  void update1_0();
  void update2();
  See* make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq);
  std::uint16_t& binary_odds(State* only);


  Context* min_context_ = nullptr;
  Context* max_context_ = nullptr;
  State* found_state_ = nullptr;
  unsigned order_fall_ = 0;
  unsigned init_esc_ = 0;
  unsigned prev_success_ = 0;
  unsigned max_order_ = 0;
  unsigned hi_bits_flag_ = 0;
  std::int32_t run_length_ = 0;
  std::int32_t init_rl_ = 0;

  See dummy_see_{};
  See see_[25][16] = {};
  std::uint16_t bin_summ_[128][64] = {};
};

}  // namespace brosk::ppmd
