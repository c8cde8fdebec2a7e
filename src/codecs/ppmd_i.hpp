// PPMd variant I (revision 1): the context model of ZIP method 98, decoded with the carryless range
// decoder (ppmd_range.hpp). Compared with variant H it keeps a few more statistics per context and, when
// its memory fills up, either starts over or cuts the model down and goes on (the restore method the
// stream names).
//
// Memory: one arena of the size the stream names, taken once by create() and reused by restart().
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/ppmd_common.hpp"
#include "codecs/ppmd_units.hpp"
#include "codecs/ppmd_range.hpp"
#include "core/result.hpp"

namespace brosk::ppmd {

class PpmdI : private UnitArena<PpmdI> {
 public:
  static constexpr unsigned min_order = 2;
  static constexpr unsigned max_order = 16;
  static constexpr std::uint32_t min_memory = 1u << 11;
  static constexpr std::uint32_t max_memory = 0xFFFFFFFFu - 12 * 3;
  static constexpr int end_mark = -1;
  static constexpr int data_error = -2;
  enum class Restore : std::uint8_t { Restart = 0, CutOff = 1 };

  // A model with an arena of memory_size bytes. Unsupported for a size out of range, Other when the
  // memory cannot be had. Call restart() before the first symbol.
  static IoResult<std::unique_ptr<PpmdI>> create(std::uint32_t memory_size);
  ~PpmdI();

  // Empties the model and sets its order (min_order to max_order; the caller checks) and what it does
  // when its memory is full.
  void restart(unsigned order, Restore restore);

  // Decodes the next symbol: 0-255, end_mark or data_error (after which only restart() is allowed).
  int decode_symbol(CarrylessRangeDecoder& rc);

 private:
  friend class UnitArena<PpmdI>;
  struct Context;
  struct Node;

  PpmdI(std::uint32_t memory_size, ArenaBytes arena);

  Context* context(std::uint32_t r) const;
  State* stats(const Context* c) const;
  static State* one_state(Context* c);
  Context* suffix(const Context* c) const;

  void insert_node(void* node, unsigned index);
  void* remove_node(unsigned index);
  void glue_free_blocks();
  Context* alloc_context();
  void* shrink_units(void* block, unsigned old_nu, unsigned new_nu);
  void free_units(void* block, unsigned nu);
  void special_free_unit(void* block);
  void expand_text_area();
  std::uint32_t used_memory() const;

  void restart_model();
  void refresh(Context* c, unsigned old_nu, unsigned scale);
  std::uint32_t cut_off(Context* c, unsigned order);
  void restore_model(Context* failed);
  Context* create_successors(bool skip, State* s1, Context* c);
  Context* reduce_order(State* s1, Context* c);
  void update_model();
  void rescale();
  void next_context();
  void update1();
  void update1_0();
  void update2();
  See* make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq);

  std::uint32_t stamps_[num_indexes] = {};  // blocks in each free list, for the used-memory figure

  Context* min_context_ = nullptr;
  Context* max_context_ = nullptr;
  State* found_state_ = nullptr;
  unsigned order_fall_ = 0;
  unsigned init_esc_ = 0;
  unsigned prev_success_ = 0;
  unsigned max_order_ = 0;
  Restore restore_ = Restore::Restart;
  std::int32_t run_length_ = 0;
  std::int32_t init_rl_ = 0;

  See dummy_see_{};
  See see_[24][32] = {};
  std::uint16_t bin_summ_[25][64] = {};
};

}  // namespace brosk::ppmd
