// PPMd variant H. The arena holds, from the bottom: the text of recent bytes (growing up), free space
// for state arrays taken from LoUnit upwards, free space for context records taken from HiUnit
// downwards, and the order-0 root context in the last unit. A successor link below UnitsStart points
// into the text (a context not yet created), at or above it to a context record, 0 nowhere.
//
// Every rule here (allocation order, when blocks are glued, each frequency update) must match the
// encoder's exactly: the decoder rebuilds the very same model, or it decodes garbage.
#include "codecs/ppmd_h.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "codecs/ppmd_range.hpp"

namespace brosk::ppmd {

// num_stats decides how the next six bytes are read: at 1 they are a State, otherwise a sum and a
// link. Writing stats therefore destroys a single state, which must be copied out first.
struct __attribute__((may_alias)) PpmdH::Context {
  std::uint16_t num_stats;
  std::uint16_t summ_freq;  // with one state: that state's symbol and frequency
  std::uint32_t stats;      // with one state: that state's successor
  std::uint32_t suffix;
};

// A free block while blocks are glued: stamp 0 marks it free (a used unit starts with a non-zero
// symbol count or a state with a non-zero frequency).
struct __attribute__((may_alias)) PpmdH::Node {
  std::uint16_t stamp;
  std::uint16_t nu;
  std::uint32_t next;
  std::uint32_t prev;
};

namespace {

// Groups counts into classes that widen by one each time: 0, 1, 2 and 3 stand alone, 4-5 give 4,
// 6-8 give 5, and 234-255 give 24, the last of the 25 rows of see_.
constexpr std::array<std::uint8_t, 256> make_ns_to_index() {
  std::array<std::uint8_t, 256> t{};
  unsigned i = 0;
  for (; i < 3; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (unsigned m = i, k = 1; i < 256; ++i) {
    t[i] = static_cast<std::uint8_t>(m);
    if (--k == 0) k = (++m) - 2;
  }
  return t;
}
constexpr auto ns_to_index = make_ns_to_index();
static_assert(ns_to_index[255] < 25);

void swap_states(State* a, State* b) { std::swap(*a, *b); }

}  // namespace

inline PpmdH::Context* PpmdH::context(std::uint32_t r) const { return reinterpret_cast<Context*>(base_ + r); }
inline State* PpmdH::stats(const Context* c) const { return reinterpret_cast<State*>(base_ + c->stats); }
inline State* PpmdH::one_state(Context* c) { return reinterpret_cast<State*>(&c->summ_freq); }
inline PpmdH::Context* PpmdH::suffix(const Context* c) const { return context(c->suffix); }

IoResult<std::unique_ptr<PpmdH>> PpmdH::create(std::uint32_t memory_size) {
  auto arena = take_arena(memory_size, min_memory, max_memory);
  if (!arena) return std::unexpected(std::move(arena).error());
  return std::unique_ptr<PpmdH>(new PpmdH(memory_size, std::move(*arena)));
}

PpmdH::PpmdH(std::uint32_t memory_size, ArenaBytes arena)
    : UnitArena(memory_size, std::move(arena)) {
  static_assert(sizeof(Context) == unit_size && sizeof(Node) == unit_size);
}

PpmdH::~PpmdH() = default;

// Has to run before the first decode_symbol(), because it builds the root context that decoding
// starts from.
void PpmdH::restart(unsigned order) {
  max_order_ = order;
  restart_model();
}

// ---- the unit allocator ----

inline void PpmdH::insert_node(void* node, unsigned index) {
  store_u32(node, free_list_[index]);
  free_list_[index] = ref(node);
}

// The class's list must not be empty: a link of 0 means no block, so callers test
// free_list_[index] first.
inline void* PpmdH::remove_node(unsigned index) {
  std::uint8_t* node = at(free_list_[index]);
  free_list_[index] = load_u32(node);
  return node;
}


void PpmdH::glue_free_blocks() {
  // Works in three passes: gather the free blocks into one list, merge neighbours, refile the
  // results. The list order decides where later allocations land, so it is part of the model's
  // behaviour.
  glue_count_ = 255;
  // A guard at LoUnit stops a block from growing into the gap between LoUnit and HiUnit.
  if (lo_unit_ != hi_unit_) reinterpret_cast<Node*>(lo_unit_)->stamp = 1;

  // One list of every free block, the classes taken in order, each class's blocks pushed in front.
  std::uint32_t head = 0;
  for (unsigned i = 0; i < num_indexes; ++i) {
    const auto nu = static_cast<std::uint16_t>(index_to_units(i));
    std::uint32_t next = free_list_[i];
    free_list_[i] = 0;
    while (next != 0) {
      Node* node = reinterpret_cast<Node*>(at(next));
      const std::uint32_t here = next;
      next = load_u32(node);  // the free-list link shares the bytes that the stamp overwrites
      node->stamp = 0;
      node->nu = nu;
      node->next = head;
      head = here;
    }
  }

  // Merge each block with the free blocks right after it in memory, below 65536 units.
  std::uint32_t* link = &head;
  // Example: a free 3-unit block followed in memory by a free 2-unit one becomes 5 units, and the
  // second gets nu 0. If the walk reaches that one later, it is unlinked here; if it was passed
  // already, it stays listed and the last pass skips it.
  for (std::uint32_t n = head; n != 0;) {
    Node* node = reinterpret_cast<Node*>(at(n));
    std::uint32_t nu = node->nu;
    n = node->next;
    if (nu == 0) {
      *link = n;
      continue;
    }
    link = &node->next;
    for (;;) {
      const Node* after = node + nu;
      // Added before the stamp is tested, which does no harm: on a break node->nu keeps its old
      // value. The 32-bit sum cannot wrap before the comparison with 0x10000.
      nu += after->nu;
      if (after->stamp != 0 || nu >= 0x10000) break;
      node->nu = static_cast<std::uint16_t>(nu);
      const_cast<Node*>(after)->nu = 0;
    }
  }

  // Hand the merged blocks back to the size classes.
  for (std::uint32_t n = head; n != 0;) {
    Node* node = reinterpret_cast<Node*>(at(n));
    unsigned nu = node->nu;
    n = node->next;
    if (nu != 0) refile(reinterpret_cast<std::uint8_t*>(node), nu);
  }
}



inline PpmdH::Context* PpmdH::alloc_context() { return static_cast<Context*>(alloc_context_unit()); }

// ---- the model ----

void PpmdH::restart_model() {
  // Discards everything learned. update_model() also comes here when memory runs out, so pointers
  // into the arena held by a caller are stale afterwards.
  reset_units();

  order_fall_ = max_order_;
  // Order 6 gives -7. While run_length_ is negative, binary_odds() selects the upper half of its
  // columns.
  run_length_ = init_rl_ = -static_cast<std::int32_t>(std::min(max_order_, 12u)) - 1;
  prev_success_ = 0;
  init_esc_ = 0;
  hi_bits_flag_ = 0;

  // The root takes the top unit. Its 256 states of 6 bytes fill 128 units from the bottom of the
  // unit area.
  hi_unit_ -= unit_size;
  Context* root = reinterpret_cast<Context*>(hi_unit_);
  State* s = reinterpret_cast<State*>(lo_unit_);
  lo_unit_ += units_to_bytes(256 / 2);
  max_context_ = min_context_ = root;
  found_state_ = s;
  root->num_stats = 256;
  // 256 symbols of frequency 1, plus 1 for the escape.
  root->summ_freq = 256 + 1;
  root->stats = ref(s);
  root->suffix = 0;
  for (unsigned i = 0; i < 256; ++i, ++s) {
    s->symbol = static_cast<std::uint8_t>(i);
    s->freq = 1;
    s->set_successor(0);
  }

  for (unsigned i = 0; i < 128; ++i) {
    for (unsigned k = 0; k < 8; ++k) {
      // The row is the state's frequency minus 1, and odds start nearer to certainty as it grows:
      // for k = 0, row 0 gets 16384 - 15581 / 2 = 8594 and row 127 gets 16384 - 15581 / 129 =
      // 16264. The eight values repeat across the 64 columns.
      const auto odds = static_cast<std::uint16_t>(bin_scale - init_bin_esc[k] / (i + 2));
      for (unsigned m = 0; m < 64; m += 8) bin_summ_[i][k + m] = odds;
    }
  }
  for (unsigned i = 0; i < 25; ++i) {
    for (See& see : see_[i]) {
      // The sum is scaled by the shift, so take_mean() first yields 5 * i + 10: row 0 holds 80,
      // and 80 >> 3 is 10.
      see.summ = static_cast<std::uint16_t>((5 * i + 10) << (period_bits - 4));
      see.shift = period_bits - 4;
      see.count = 4;
    }
  }
  // With its shift at period_bits, update() leaves this entry alone.
  dummy_see_ = See{0, period_bits, 64};
}

// Turns the text link of the found state (and the equal links in the suffix contexts) into real
// single-state contexts, one order above each. Returns null when memory runs out.
PpmdH::Context* PpmdH::create_successors() {
  // Walks down the suffixes, collecting states that still carry the same text link, until one
  // already leads to a context or the root is reached. The new contexts are then stacked on that
  // one.
  Context* c = min_context_;
  std::uint32_t up_branch = found_state_->successor();
  State* pending[max_order + 1];
  unsigned count = 0;
  // At order_fall_ 0 the found state is left out, since update_model() sets its link itself from
  // the returned context.
  if (order_fall_ != 0) pending[count++] = found_state_;

  while (c->suffix != 0) {
    c = suffix(c);
    State* s;
    if (c->num_stats != 1) {
      const std::uint8_t symbol = found_state_->symbol;
      for (s = stats(c); s->symbol != symbol; ++s) {
      }
    } else {
      s = one_state(c);
    }
    const std::uint32_t successor = s->successor();
    if (successor != up_branch) {
      c = context(successor);
      if (count == 0) return c;
      break;
    }
    pending[count++] = s;
  }

  // The text link points at the byte that followed the symbol, which becomes the new contexts'
  // single symbol; their own link is the text position after it.
  const std::uint8_t new_symbol = *at(up_branch);
  ++up_branch;
  std::uint8_t new_freq;
  if (c->num_stats == 1) {
    new_freq = one_state(c)->freq;
  } else {
    State* s = stats(c);
    while (s->symbol != new_symbol) ++s;
    // Scales the symbol's share in the parent to a starting frequency. With frequency 5, sum 20
    // and 4 states, cf is 4 and s0 is 12: 8 <= 12 and 20 > 12 give 2. With frequency 11, cf is 10
    // and s0 is 6, giving 1 + 25 / 12 + 1 = 4.
    const std::uint32_t cf = static_cast<std::uint32_t>(s->freq) - 1;
    const std::uint32_t s0 = static_cast<std::uint32_t>(c->summ_freq) - c->num_stats - cf;
    new_freq = static_cast<std::uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : (2 * cf + s0 - 1) / (2 * s0) + 1));
  }

  // pending was filled from long to short, so popping it builds the shortest context first and
  // each one serves as the suffix of the next. The longest is returned.
  do {
    Context* c1 = alloc_context();
    if (c1 == nullptr) return nullptr;
    c1->num_stats = 1;
    State* only = one_state(c1);
    only->symbol = new_symbol;
    only->freq = new_freq;
    only->set_successor(up_branch);
    c1->suffix = ref(c);
    pending[--count]->set_successor(ref(c1));
    c = c1;
  } while (count != 0);
  return c;
}

void PpmdH::update_model() {
  // Also credits the symbol in the next shorter context, but just while its frequency here is
  // below 31. The searches need no end test because a suffix context holds every symbol of the
  // longer one.
  if (found_state_->freq < max_freq / 4 && min_context_->suffix != 0) {
    Context* c = suffix(min_context_);
    if (c->num_stats == 1) {
      State* s = one_state(c);
      if (s->freq < 32) ++s->freq;
    } else {
      State* s = stats(c);
      const std::uint8_t symbol = found_state_->symbol;
      if (s->symbol != symbol) {
        do ++s;
        while (s->symbol != symbol);
        // One swap towards the front keeps frequent symbols early, where the linear search in
        // decode_symbol() finds them sooner.
        if (s[0].freq >= s[-1].freq) {
          swap_states(&s[0], &s[-1]);
          --s;
        }
      }
      if (s->freq < max_freq - 9) {
        s->freq = static_cast<std::uint8_t>(s->freq + 2);
        c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 2);
      }
    }
  }

  if (order_fall_ == 0) {
    min_context_ = max_context_ = create_successors();
    if (min_context_ == nullptr) return restart_model();
    found_state_->set_successor(ref(min_context_));
    return;
  }

  *text_++ = found_state_->symbol;
  // Tested after the increment, so text_ is below units_start_ between calls and the next store
  // has a byte to use.
  if (text_ >= units_start_) return restart_model();
  std::uint32_t max_successor = ref(text_);
  std::uint32_t min_successor = found_state_->successor();

  // A link at or below the text's end is still a text position and needs real contexts; a larger
  // one is a context already.
  if (min_successor != 0) {
    if (min_successor <= max_successor) {
      Context* cs = create_successors();
      if (cs == nullptr) return restart_model();
      min_successor = ref(cs);
    }
    // Back at full order, the states added below link straight to the next context. If there are
    // any to add, the text byte just stored is not needed and is taken back.
    if (--order_fall_ == 0) {
      max_successor = min_successor;
      text_ -= (max_context_ != min_context_);
    }
  } else {
    // A symbol with no link yet gets the text position, and coding goes on from the current
    // context.
    found_state_->set_successor(max_successor);
    min_successor = ref(min_context_);
  }

  Context* const mc = min_context_;
  Context* c = max_context_;
  // Moved on before the loop; mc and c keep the old pair, and found_state_ still points into mc.
  max_context_ = min_context_ = context(min_successor);
  if (c == mc) return;

  const unsigned ns = mc->num_stats;
  const unsigned s0 = mc->summ_freq - ns - (static_cast<unsigned>(found_state_->freq) - 1);
  // Adds the symbol to each context from the longest down to, but not including, the one that
  // coded it.
  do {
    const unsigned ns1 = c->num_stats;
    std::uint32_t sum;
    if (ns1 != 1) {
      if ((ns1 & 1) == 0) {
        // The state array is full: grow it by one unit.
        const unsigned old_nu = ns1 >> 1;
        // Two states fill a unit, so an even count has no free slot. 4 states fill 2 units and a
        // fifth needs a 3-unit block, but 10 states in 5 units stay put, because 5 and 6 units
        // share a size class.
        const unsigned i = units_to_index(old_nu);
        if (i != units_to_index(old_nu + 1)) {
          void* block = alloc_units(i + 1);
          if (block == nullptr) return restart_model();
          void* old = stats(c);
          copy_units(block, old, old_nu);
          insert_node(old, i);
          c->stats = ref(block);
        }
      }
      sum = c->summ_freq;
      sum += static_cast<unsigned>(2 * ns1 < ns) +
             2 * (static_cast<unsigned>(4 * ns1 <= ns) & static_cast<unsigned>(sum <= 8 * ns1));
    } else {
      // A single-state context becomes a two-state one.
      State* s = static_cast<State*>(alloc_units(0));
      if (s == nullptr) return restart_model();
      // Copied out first, since setting c->stats overwrites these bytes.
      const State only = *one_state(c);
      *s = only;
      c->stats = ref(s);
      unsigned freq = only.freq;
      // 20 becomes 40, while 30 or more jumps to 120.
      freq = freq < max_freq / 4 - 1 ? freq << 1 : max_freq - 4;
      s->freq = static_cast<std::uint8_t>(freq);
      sum = freq + init_esc_ + (ns > 3);
    }

    State* s = stats(c) + ns1;
    // The new state's frequency follows its share in mc. With found frequency 4 and sum and s0
    // both 10, cf is 2 * 16 * 4 = 128 and sf is 20: 128 >= 120 but below 180, so it starts at 4
    // and the sum becomes 14.
    std::uint32_t cf = 2 * (sum + 6) * static_cast<std::uint32_t>(found_state_->freq);
    const std::uint32_t sf = static_cast<std::uint32_t>(s0) + sum;
    s->symbol = found_state_->symbol;
    c->num_stats = static_cast<std::uint16_t>(ns1 + 1);
    s->set_successor(max_successor);
    if (cf < 6 * sf) {
      cf = 1 + static_cast<std::uint32_t>(cf > sf) + static_cast<std::uint32_t>(cf >= 4 * sf);
      sum += 3;
    } else {
      cf = 4 + static_cast<std::uint32_t>(cf >= 9 * sf) + static_cast<std::uint32_t>(cf >= 12 * sf) +
           static_cast<std::uint32_t>(cf >= 15 * sf);
      sum += cf;
    }
    c->summ_freq = static_cast<std::uint16_t>(sum);
    s->freq = static_cast<std::uint8_t>(cf);
    c = suffix(c);
  } while (c != mc);
}

// Halves the frequencies of the current context (keeping them sorted), dropping states that reach zero
// where that is allowed.
void PpmdH::rescale() {
  State* const first = stats(min_context_);
  State* s = found_state_;
  // The found state moves to the front, keeping the others in order, so the loop below can insert
  // each halved state among sorted ones.
  if (s != first) {
    const State found = *s;
    do s[0] = s[-1];
    while (--s != first);
    *s = found;
  }
  unsigned sum_freq = s->freq;
  unsigned esc_freq = min_context_->summ_freq - sum_freq;
  // Rounds up below full order, so a frequency of 1 stays 1; at full order it drops to 0 and the
  // state is removed.
  const unsigned adder = order_fall_ != 0;
  sum_freq = (sum_freq + 4 + adder) >> 1;
  unsigned i = min_context_->num_stats - 1u;
  s->freq = static_cast<std::uint8_t>(sum_freq);
  do {
    unsigned freq = (++s)->freq;
    esc_freq -= freq;
    freq = (freq + adder) >> 1;
    sum_freq += freq;
    s->freq = static_cast<std::uint8_t>(freq);
    if (freq > s[-1].freq) {
      const State moved = *s;
      State* t = s;
      do t[0] = t[-1];
      while (--t != first && freq > t[-1].freq);
      *t = moved;
    }
  } while (--i);

  // The states are sorted now, so zeros sit at the end. The backward scan stops at the latest at
  // the first state, whose frequency is well above 0.
  if (s->freq == 0) {
    unsigned removed = 0;
    do ++removed;
    while ((--s)->freq == 0);
    esc_freq += removed;
    Context* mc = min_context_;
    const unsigned num_stats = mc->num_stats;
    const unsigned kept = num_stats - removed;
    mc->num_stats = static_cast<std::uint16_t>(kept);
    const unsigned n0 = (num_stats + 1) >> 1;
    // The last state moves into the context record itself. Its array goes back to the allocator in
    // the size class of the old count, and summ_freq, now part of that state, must not be written,
    // hence the return.
    if (kept == 1) {
      unsigned freq = first->freq;
      do {
        esc_freq >>= 1;
        freq = (freq + 1) >> 1;
      } while (esc_freq > 1);
      State* only = one_state(mc);
      *only = *first;
      only->freq = static_cast<std::uint8_t>(freq);
      found_state_ = only;
      insert_node(first, units_to_index(n0));
      return;
    }
    const unsigned n1 = (kept + 1) >> 1;
    if (n0 != n1) {
      const unsigned i0 = units_to_index(n0);
      const unsigned i1 = units_to_index(n1);
      if (i0 != i1) {
        // A free block of the smaller class is preferred to splitting the old one; the choice
        // affects the layout and so has to stay as it is.
        if (free_list_[i1] != 0) {
          void* block = remove_node(i1);
          mc->stats = ref(block);
          copy_units(block, first, n1);
          insert_node(first, i0);
        } else {
          split_block(first, i0, i1);
        }
      }
    }
  }
  min_context_->summ_freq = static_cast<std::uint16_t>(sum_freq + esc_freq - (esc_freq >> 1));
  found_state_ = stats(min_context_);
}

// Picks the estimator for an escape from this context and takes its current mean. non_masked is at
// least 1 because decode_symbol() skips contexts without new symbols. The flags add an offset of 0
// to 15 to the row.
inline See* PpmdH::make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq) {
  const Context* mc = min_context_;
  const unsigned num_stats = mc->num_stats;
  if (num_stats == 256) {
    esc_freq = 1;
    return &dummy_see_;
  }
  const unsigned non_masked = num_stats - num_masked;
  // The suffix difference is unsigned on purpose: a suffix with fewer states counts as "more".
  See* see = see_[ns_to_index[non_masked - 1]] +
             static_cast<unsigned>(non_masked < static_cast<unsigned>(suffix(mc)->num_stats) - num_stats) +
             2 * static_cast<unsigned>(mc->summ_freq < 11 * num_stats) +
             4 * static_cast<unsigned>(num_masked > non_masked) + hi_bits_flag_;
  esc_freq = see->take_mean();
  return see;
}

// At full order, a link above the text leads to an existing context, so the model need not grow;
// anything else goes through update_model().
inline void PpmdH::next_context() {
  Context* c = context(found_state_->successor());
  if (order_fall_ == 0 && reinterpret_cast<std::uint8_t*>(c) > text_) {
    min_context_ = max_context_ = c;
  } else {
    update_model();
  }
}

// For a state other than the first, so s[-1] exists. Rescaling sits inside the swap branch because
// a frequency above max_freq also exceeds that of its neighbour, which is at most max_freq.
inline void PpmdH::update1() {
  State* s = found_state_;
  const unsigned freq = s->freq + 4u;
  min_context_->summ_freq = static_cast<std::uint16_t>(min_context_->summ_freq + 4);
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > s[-1].freq) {
    swap_states(&s[0], &s[-1]);
    found_state_ = --s;
    if (freq > max_freq) rescale();
  }
  next_context();
}

// For the first state, which has no neighbour to swap with. The success flag compares the values
// from before the increase: it is set when the symbol held over half of the sum.
inline void PpmdH::update1_0() {
  State* s = found_state_;
  Context* mc = min_context_;
  const unsigned freq = s->freq;
  const unsigned summ = mc->summ_freq;
  prev_success_ = 2 * freq > summ;
  run_length_ += static_cast<std::int32_t>(prev_success_);
  mc->summ_freq = static_cast<std::uint16_t>(summ + 4);
  s->freq = static_cast<std::uint8_t>(freq + 4);
  if (freq + 4 > max_freq) rescale();
  next_context();
}

// After an escape the links of the longer contexts are due for extension, so this calls
// update_model() without the shortcut of next_context().
inline void PpmdH::update2() {
  State* s = found_state_;
  const unsigned freq = s->freq + 4u;
  run_length_ = init_rl_;
  min_context_->summ_freq = static_cast<std::uint16_t>(min_context_->summ_freq + 4);
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > max_freq) rescale();
  update_model();
}

// found_state_ is still the previous symbol's state here, so callers must not change it first. The
// row holds because decode_symbol() stops raising a single state's frequency at 128.
inline std::uint16_t& PpmdH::binary_odds(State* only) {
  hi_bits_flag_ = high_bits_flag3(found_state_->symbol);
  const unsigned column = prev_success_ + ((run_length_ >> 26) & 0x20) +
                          ns_to_bs_index[suffix(min_context_)->num_stats - 1u] + high_bits_flag4(only->symbol) +
                          hi_bits_flag_;
  return bin_summ_[only->freq - 1u][column];
}

// Decodes one symbol or returns a negative code. The current context is tried first; each escape
// rules out its symbols and moves to a shorter context with more of them. The model is updated
// after the range decoder has consumed the interval, since the update changes the frequencies that
// describe it.
template <class RangeDecoder>
int PpmdH::decode_symbol(RangeDecoder& rc) {
  std::uint8_t candidate[256];  // 0xFF for a symbol still possible, 0 once a context has ruled it out
  Context* mc = min_context_;
  if (mc->num_stats != 1) {
    State* s = stats(mc);
    warm_successor(s);  // the likeliest symbol: its next context is fetched while the range divides
    const std::uint32_t total = mc->summ_freq;
    if (!rc.total_fits(total)) return data_error;
    const std::uint32_t count = rc.threshold(total);
    std::uint32_t high = s->freq;
    if (count < high) {
      rc.decode(0, s->freq);
      found_state_ = s;
      const int symbol = s->symbol;
      update1_0();
      return symbol;
    }
    prev_success_ = 0;
    for (unsigned i = mc->num_stats - 1u; i != 0; --i) {
      ++s;
      if ((high += s->freq) > count) {
        warm_successor(s);
        rc.decode(high - s->freq, s->freq);
        found_state_ = s;
        const int symbol = s->symbol;
        update1();
        return symbol;
      }
    }
    if (count >= total) return data_error;
    // Read from the previous symbol's state; make_esc_freq() uses it for every escape that
    // follows.
    hi_bits_flag_ = high_bits_flag3(found_state_->symbol);
    rc.decode(high, total - high);
    std::fill(std::begin(candidate), std::end(candidate), 0xFF);
    for (State* t = stats(mc), *end = t + mc->num_stats; t != end; ++t) candidate[t->symbol] = 0;
  } else {
    State* only = one_state(mc);
    warm_successor(only);  // a binary context mostly hits
    std::uint16_t& odds = binary_odds(only);
    const unsigned p = odds;
    if (rc.decode_binary(p)) {
      // With p = 8594 the mean is (8594 + 32) >> 7 = 67: a hit gives 8594 + 128 - 67 = 8655, a
      // miss 8527. After the miss, 8527 >> 10 = 8 selects an init_esc_ of 4.
      odds = static_cast<std::uint16_t>(p + (1u << int_bits) - bin_mean(p));
      found_state_ = only;
      const int symbol = only->symbol;
      prev_success_ = 1;
      ++run_length_;
      only->freq = static_cast<std::uint8_t>(only->freq + (only->freq < 128));
      next_context();
      return symbol;
    }
    odds = static_cast<std::uint16_t>(p - bin_mean(p));
    init_esc_ = exp_escape[odds >> 10];
    std::fill(std::begin(candidate), std::end(candidate), 0xFF);
    candidate[only->symbol] = 0;
    prev_success_ = 0;
  }

  for (;;) {
    const unsigned num_masked = mc->num_stats;
    // A suffix with the same number of states offers no new symbol, so it is passed over, though
    // it still counts towards order_fall_.
    do {
      ++order_fall_;
      if (mc->suffix == 0) return end_mark;
      mc = suffix(mc);
    } while (mc->num_stats == num_masked);
    min_context_ = mc;

    State* const first = stats(mc);
    State* const end = first + mc->num_stats;
    std::uint32_t high = 0;
    // The 0xFF or 0 mask keeps or drops a frequency without a branch.
    for (State* t = first; t != end; ++t) high += t->freq & candidate[t->symbol];

    std::uint32_t esc_freq = 0;
    See* see = make_esc_freq(num_masked, esc_freq);
    const std::uint32_t total = esc_freq + high;
    if (!rc.total_fits(total)) return data_error;
    const std::uint32_t count = rc.threshold(total);
    if (count < high) {
      std::uint32_t acc = 0;
      State* t = first;
      for (;; ++t) {
        // A masked state adds 0 and so cannot carry acc past count; the loop stops on a candidate,
        // and count < high guarantees that it stops.
        acc += t->freq & candidate[t->symbol];
        if (acc > count) break;
      }
      warm_successor(t);
      rc.decode(acc - t->freq, t->freq);
      see->update();
      found_state_ = t;
      const int symbol = t->symbol;
      update2();
      return symbol;
    }
    if (count >= total) return data_error;
    rc.decode(high, total - high);
    // take_mean() has already lowered the sum; another escape adds the whole total back, which
    // raises later estimates.
    see->summ = static_cast<std::uint16_t>(see->summ + total);
    for (State* t = first; t != end; ++t) candidate[t->symbol] = 0;
  }
}

template int PpmdH::decode_symbol<SevenZipRangeDecoder>(SevenZipRangeDecoder&);
template int PpmdH::decode_symbol<CarrylessRangeDecoder>(CarrylessRangeDecoder&);

}  // namespace brosk::ppmd
