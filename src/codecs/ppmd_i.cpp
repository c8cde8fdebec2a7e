// PPMd variant I. The arena is laid out as in variant H (text at the bottom, state arrays from LoUnit
// up, context records from HiUnit down, the root in the last unit); a context here counts its states
// minus one and carries flags about the symbols it has seen. As with H, every rule must match the
// encoder's exactly.
#include "codecs/ppmd_i.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace brosk::ppmd {

struct __attribute__((may_alias)) PpmdI::Context {
  std::uint8_t num_stats;  // states minus one: 0 for a context with a single state
  std::uint8_t flags;
  std::uint16_t summ_freq;  // with one state: that state's symbol and frequency
  std::uint32_t stats;      // with one state: that state's successor
  std::uint32_t suffix;
};

// A free block: the stamp marks it (used units never start with four 0xFF bytes).
struct __attribute__((may_alias)) PpmdI::Node {
  std::uint32_t stamp;
  std::uint32_t next;
  std::uint32_t nu;
};

namespace {

constexpr std::uint32_t empty_node = 0xFFFFFFFF;
constexpr unsigned flag_rescaled = 1u << 2;
constexpr unsigned flag_prev_high = 1u << 4;

constexpr std::array<std::uint8_t, 260> make_ns_to_index() {
  std::array<std::uint8_t, 260> t{};
  unsigned i = 0;
  for (; i < 5; ++i) t[i] = static_cast<std::uint8_t>(i);
  for (unsigned m = i, k = 1; i < 260; ++i) {
    t[i] = static_cast<std::uint8_t>(m);
    if (--k == 0) k = (++m) - 4;
  }
  return t;
}
constexpr auto ns_to_index = make_ns_to_index();
static_assert(ns_to_index[195] < 25);      // binary rows: frequencies up to 196
static_assert(ns_to_index[256] - 3 < 24);  // escape rows

// Bit 8 of (symbol + 0xC0), gathered over several symbols, becomes the "a symbol >= 0x40" flag.
constexpr unsigned high_bits_prepare(unsigned symbol) { return symbol + 0xC0; }
constexpr unsigned high_bits_convert3(unsigned gathered) { return (gathered >> 5) & 8; }

void swap_states(State* a, State* b) { std::swap(*a, *b); }

}  // namespace

inline PpmdI::Context* PpmdI::context(std::uint32_t r) const { return reinterpret_cast<Context*>(base_ + r); }
inline State* PpmdI::stats(const Context* c) const { return reinterpret_cast<State*>(base_ + c->stats); }
inline State* PpmdI::one_state(Context* c) { return reinterpret_cast<State*>(&c->summ_freq); }
inline PpmdI::Context* PpmdI::suffix(const Context* c) const { return context(c->suffix); }

IoResult<std::unique_ptr<PpmdI>> PpmdI::create(std::uint32_t memory_size) {
  auto arena = take_arena(memory_size, min_memory, max_memory);
  if (!arena) return std::unexpected(std::move(arena).error());
  return std::unique_ptr<PpmdI>(new PpmdI(memory_size, std::move(*arena)));
}

PpmdI::PpmdI(std::uint32_t memory_size, ArenaBytes arena)
    : UnitArena(memory_size, std::move(arena)) {
  static_assert(sizeof(Context) == unit_size && sizeof(Node) == unit_size);
}

PpmdI::~PpmdI() = default;

void PpmdI::restart(unsigned order, Restore restore) {
  max_order_ = order;
  restore_ = restore;
  restart_model();
}

// ---- the unit allocator ----

inline void PpmdI::insert_node(void* block, unsigned index) {
  Node* node = static_cast<Node*>(block);
  node->stamp = empty_node;
  node->next = free_list_[index];
  node->nu = index_to_units(index);
  free_list_[index] = ref(node);
  ++stamps_[index];
}

inline void* PpmdI::remove_node(unsigned index) {
  Node* node = reinterpret_cast<Node*>(at(free_list_[index]));
  free_list_[index] = node->next;
  --stamps_[index];
  return node;
}


void PpmdI::glue_free_blocks() {
  glue_count_ = 1u << 13;
  std::fill(std::begin(stamps_), std::end(stamps_), 0);
  if (lo_unit_ != hi_unit_) reinterpret_cast<Node*>(lo_unit_)->stamp = 0;

  // Walk the classes in order, merging each block with the free blocks right after it in memory.
  std::uint32_t head = 0;
  std::uint32_t* link = &head;
  for (unsigned i = 0; i < num_indexes; ++i) {
    std::uint32_t next = free_list_[i];
    free_list_[i] = 0;
    while (next != 0) {
      Node* node = reinterpret_cast<Node*>(at(next));
      std::uint32_t nu = node->nu;
      *link = next;
      next = node->next;
      if (nu != 0) {
        link = &node->next;
        for (Node* after; (after = node + nu)->stamp == empty_node;) {
          nu += after->nu;
          after->nu = 0;
          node->nu = nu;
        }
      }
    }
  }
  *link = 0;

  for (std::uint32_t n = head; n != 0;) {
    Node* node = reinterpret_cast<Node*>(at(n));
    std::uint32_t nu = node->nu;
    n = node->next;
    if (nu != 0) refile(reinterpret_cast<std::uint8_t*>(node), nu);
  }
}



inline PpmdI::Context* PpmdI::alloc_context() { return static_cast<Context*>(alloc_context_unit()); }

void* PpmdI::shrink_units(void* block, unsigned old_nu, unsigned new_nu) {
  const unsigned i0 = units_to_index(old_nu);
  const unsigned i1 = units_to_index(new_nu);
  if (i0 == i1) return block;
  if (free_list_[i1] != 0) {
    void* moved = remove_node(i1);
    copy_units(moved, block, new_nu);
    insert_node(block, i0);
    return moved;
  }
  split_block(block, i0, i1);
  return block;
}

void PpmdI::free_units(void* block, unsigned nu) { insert_node(block, units_to_index(nu)); }

void PpmdI::special_free_unit(void* block) {
  if (static_cast<std::uint8_t*>(block) != units_start_) {
    insert_node(block, 0);
  } else {
    units_start_ += unit_size;
  }
}

// Gives the free blocks at the bottom of the units area back to the text area.
void PpmdI::expand_text_area() {
  std::uint32_t count[num_indexes] = {};
  if (lo_unit_ != hi_unit_) reinterpret_cast<Node*>(lo_unit_)->stamp = 0;
  Node* node = reinterpret_cast<Node*>(units_start_);
  while (node->stamp == empty_node) {
    const std::uint32_t nu = node->nu;
    node->stamp = 0;
    ++count[units_to_index(nu)];
    node += nu;
  }
  units_start_ = reinterpret_cast<std::uint8_t*>(node);

  for (unsigned i = 0; i < num_indexes; ++i) {
    std::uint32_t left = count[i];
    if (left == 0) continue;
    std::uint32_t* link = &free_list_[i];
    std::uint32_t n = *link;
    stamps_[i] -= left;
    for (;;) {
      Node* item = reinterpret_cast<Node*>(at(n));
      n = item->next;
      if (item->stamp != 0) {
        link = &item->next;
        continue;
      }
      *link = n;
      if (--left == 0) break;
    }
  }
}

std::uint32_t PpmdI::used_memory() const {
  std::uint32_t free_units_total = 0;
  for (unsigned i = 0; i < num_indexes; ++i) free_units_total += stamps_[i] * index_to_units(i);
  return size_ - static_cast<std::uint32_t>(hi_unit_ - lo_unit_) - static_cast<std::uint32_t>(units_start_ - text_) -
         units_to_bytes(free_units_total);
}

// ---- the model ----

void PpmdI::restart_model() {
  std::fill(std::begin(stamps_), std::end(stamps_), 0);
  reset_units();

  order_fall_ = max_order_;
  run_length_ = init_rl_ = -static_cast<std::int32_t>(std::min(max_order_, 12u)) - 1;
  prev_success_ = 0;
  init_esc_ = 0;

  hi_unit_ -= unit_size;
  Context* root = reinterpret_cast<Context*>(hi_unit_);
  State* s = reinterpret_cast<State*>(lo_unit_);
  lo_unit_ += units_to_bytes(256 / 2);
  max_context_ = min_context_ = root;
  found_state_ = s;
  root->flags = 0;
  root->num_stats = 256 - 1;
  root->summ_freq = 256 + 1;
  root->stats = ref(s);
  root->suffix = 0;
  for (unsigned i = 0; i < 256; ++i, ++s) {
    s->symbol = static_cast<std::uint8_t>(i);
    s->freq = 1;
    s->set_successor(0);
  }

  for (unsigned i = 0, m = 0; m < 25; ++m) {
    while (ns_to_index[i] == m) ++i;
    for (unsigned k = 0; k < 8; ++k) {
      const auto odds = static_cast<std::uint16_t>(bin_scale - init_bin_esc[k] / (i + 1));
      for (unsigned r = 0; r < 64; r += 8) bin_summ_[m][k + r] = odds;
    }
  }
  for (unsigned i = 0, m = 0; m < 24; ++m) {
    while (ns_to_index[i + 3] == m + 3) ++i;
    for (See& see : see_[m]) {
      see.summ = static_cast<std::uint16_t>((2 * i + 5) << (period_bits - 4));
      see.shift = period_bits - 4;
      see.count = 7;
    }
  }
  dummy_see_ = See{0, period_bits, 64};
}

// Halves (scale 1) or keeps (scale 0) the frequencies of a context whose states were cut, moving its
// state array into fewer units.
void PpmdI::refresh(Context* c, unsigned old_nu, unsigned scale) {
  unsigned i = c->num_stats;
  State* s = static_cast<State*>(shrink_units(stats(c), old_nu, (i + 2) >> 1));
  c->stats = ref(s);
  scale |= static_cast<unsigned>(c->summ_freq >= (1u << 15));
  unsigned gathered = high_bits_prepare(s->symbol);
  unsigned freq = s->freq;
  unsigned esc_freq = c->summ_freq - freq;
  freq = (freq + scale) >> scale;
  unsigned sum_freq = freq;
  s->freq = static_cast<std::uint8_t>(freq);
  do {
    freq = (++s)->freq;
    esc_freq -= freq;
    freq = (freq + scale) >> scale;
    sum_freq += freq;
    s->freq = static_cast<std::uint8_t>(freq);
    gathered |= high_bits_prepare(s->symbol);
  } while (--i);
  c->summ_freq = static_cast<std::uint16_t>(sum_freq + ((esc_freq + scale) >> scale));
  c->flags = static_cast<std::uint8_t>((c->flags & (flag_prev_high + flag_rescaled * scale)) + high_bits_convert3(gathered));
}

// Drops text links and the contexts left without successors below `c`; returns c's new reference (0
// when c itself went).
std::uint32_t PpmdI::cut_off(Context* c, unsigned order) {
  int ns = c->num_stats;
  if (ns == 0) {
    State* s = one_state(c);
    std::uint32_t successor = s->successor();
    if (at(successor) >= units_start_) {
      successor = order < max_order_ ? cut_off(context(successor), order + 1) : 0;
      s->set_successor(successor);
      if (successor != 0 || order <= 9) return ref(c);
    }
    special_free_unit(c);
    return 0;
  }

  const unsigned nu = (static_cast<unsigned>(ns) + 2) >> 1;
  State* first = stats(c);
  {
    // A state array close to the bottom of the units area moves up, so the text area can grow.
    const unsigned index = units_to_index(nu);
    if (static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(first) - units_start_) <= (1u << 14) &&
        c->stats <= free_list_[index]) {
      void* moved = remove_node(index);
      c->stats = ref(moved);
      copy_units(moved, first, nu);
      if (reinterpret_cast<std::uint8_t*>(first) != units_start_) {
        insert_node(first, index);
      } else {
        units_start_ += units_to_bytes(index_to_units(index));
      }
      first = static_cast<State*>(moved);
    }
  }

  State* s = first + ns;
  do {
    const std::uint32_t successor = s->successor();
    if (at(successor) < units_start_) {
      State* last = first + (ns--);
      if (order != 0) {
        if (s != last) *s = *last;
      } else {
        swap_states(s, last);
        last->set_successor(0);
      }
    } else {
      s->set_successor(order < max_order_ ? cut_off(context(successor), order + 1) : 0);
    }
  } while (--s >= first);

  if (ns != c->num_stats && order != 0) {
    if (ns < 0) {
      free_units(first, nu);
      special_free_unit(c);
      return 0;
    }
    c->num_stats = static_cast<std::uint8_t>(ns);
    if (ns == 0) {
      const State kept = *first;
      c->flags = static_cast<std::uint8_t>((c->flags & flag_prev_high) + high_bits_flag3(kept.symbol));
      State* only = one_state(c);
      *only = kept;
      only->freq = static_cast<std::uint8_t>((static_cast<unsigned>(kept.freq) + 11) >> 3);
      free_units(first, nu);
    } else {
      refresh(c, nu, c->summ_freq > 16 * static_cast<unsigned>(ns));
    }
  }
  return ref(c);
}

// Memory ran out while the model grew for the last symbol: undo that growth, then start over or cut
// the model down, as the stream's restore method says.
void PpmdI::restore_model(Context* failed) {
  text_ = base_ + align_offset_;
  Context* c = max_context_;
  for (; c != failed; c = suffix(c)) {
    if (--c->num_stats == 0) {
      State* s = stats(c);
      const State kept = *s;
      c->flags = static_cast<std::uint8_t>((c->flags & flag_prev_high) + high_bits_flag3(kept.symbol));
      State* only = one_state(c);
      *only = kept;
      only->freq = static_cast<std::uint8_t>((static_cast<unsigned>(kept.freq) + 11) >> 3);
      special_free_unit(s);
    } else {
      refresh(c, (static_cast<unsigned>(c->num_stats) + 3) >> 1, 0);
    }
  }
  for (; c != min_context_; c = suffix(c)) {
    if (c->num_stats == 0) {
      State* only = one_state(c);
      only->freq = static_cast<std::uint8_t>((static_cast<unsigned>(only->freq) + 1) >> 1);
    } else if ((c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 4)) > 128 + 4 * c->num_stats) {
      refresh(c, (static_cast<unsigned>(c->num_stats) + 2) >> 1, 1);
    }
  }

  if (restore_ == Restore::Restart || used_memory() < (size_ >> 1)) {
    restart_model();
  } else {
    while (max_context_->suffix != 0) max_context_ = suffix(max_context_);
    do {
      cut_off(max_context_, 0);
      expand_text_area();
    } while (used_memory() > 3 * (size_ >> 2));
    glue_count_ = 0;
    order_fall_ = max_order_;
  }
  min_context_ = max_context_;
}

PpmdI::Context* PpmdI::create_successors(bool skip, State* s1, Context* c) {
  std::uint32_t up_branch = found_state_->successor();
  State* pending[max_order + 1];
  unsigned count = 0;
  if (!skip) pending[count++] = found_state_;

  while (c->suffix != 0) {
    c = suffix(c);
    State* s;
    if (s1 != nullptr) {
      s = s1;
      s1 = nullptr;
    } else if (c->num_stats != 0) {
      const std::uint8_t symbol = found_state_->symbol;
      for (s = stats(c); s->symbol != symbol; ++s) {
      }
      if (s->freq < max_freq - 9) {
        ++s->freq;
        ++c->summ_freq;
      }
    } else {
      s = one_state(c);
      s->freq = static_cast<std::uint8_t>(s->freq + ((suffix(c)->num_stats == 0) & (s->freq < 24)));
    }
    const std::uint32_t successor = s->successor();
    if (successor != up_branch) {
      c = context(successor);
      if (count == 0) return c;
      break;
    }
    pending[count++] = s;
  }

  const std::uint8_t new_symbol = *at(up_branch);
  ++up_branch;
  const auto flags = static_cast<std::uint8_t>(high_bits_flag4(found_state_->symbol) + high_bits_flag3(new_symbol));
  std::uint8_t new_freq;
  if (c->num_stats == 0) {
    new_freq = one_state(c)->freq;
  } else {
    State* s = stats(c);
    while (s->symbol != new_symbol) ++s;
    const std::uint32_t cf = static_cast<std::uint32_t>(s->freq) - 1;
    const std::uint32_t s0 = static_cast<std::uint32_t>(c->summ_freq) - c->num_stats - cf;
    new_freq = static_cast<std::uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
  }

  do {
    Context* c1 = alloc_context();
    if (c1 == nullptr) return nullptr;
    c1->flags = flags;
    c1->num_stats = 0;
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

// The found state had no successor: link it and its suffixes' states to the text, dropping to the
// first suffix that does have one.
PpmdI::Context* PpmdI::reduce_order(State* s1, Context* c) {
  State* s = nullptr;
  Context* const start = c;
  const std::uint32_t up_branch = ref(text_);
  found_state_->set_successor(up_branch);
  ++order_fall_;
  for (;;) {
    if (s1 != nullptr) {
      c = suffix(c);
      s = s1;
      s1 = nullptr;
    } else {
      if (c->suffix == 0) return c;
      c = suffix(c);
      if (c->num_stats != 0) {
        s = stats(c);
        if (s->symbol != found_state_->symbol) {
          do ++s;
          while (s->symbol != found_state_->symbol);
        }
        if (s->freq < max_freq - 9) {
          s->freq = static_cast<std::uint8_t>(s->freq + 2);
          c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + 2);
        }
      } else {
        s = one_state(c);
        s->freq = static_cast<std::uint8_t>(s->freq + (s->freq < 32));
      }
    }
    if (s->successor() != 0) break;
    s->set_successor(up_branch);
    ++order_fall_;
  }

  if (s->successor() <= up_branch) {
    State* saved = found_state_;
    found_state_ = s;
    Context* successor = create_successors(false, nullptr, c);
    s->set_successor(successor != nullptr ? ref(successor) : 0);
    found_state_ = saved;
  }
  const std::uint32_t successor = s->successor();
  if (order_fall_ == 1 && start == max_context_) {
    found_state_->set_successor(successor);
    --text_;
  }
  return successor == 0 ? nullptr : context(successor);
}

void PpmdI::update_model() {
  std::uint32_t min_successor = found_state_->successor();
  const unsigned found_freq = found_state_->freq;
  const std::uint8_t found_symbol = found_state_->symbol;
  State* s = nullptr;
  if (found_freq < max_freq / 4 && min_context_->suffix != 0) {
    Context* c = suffix(min_context_);
    if (c->num_stats == 0) {
      s = one_state(c);
      if (s->freq < 32) ++s->freq;
    } else {
      s = stats(c);
      if (s->symbol != found_symbol) {
        do ++s;
        while (s->symbol != found_symbol);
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

  Context* c = max_context_;
  if (order_fall_ == 0 && min_successor != 0) {
    Context* cs = create_successors(true, s, min_context_);
    if (cs == nullptr) {
      found_state_->set_successor(0);
      return restore_model(c);
    }
    found_state_->set_successor(ref(cs));
    min_context_ = max_context_ = cs;
    return;
  }

  *text_++ = found_symbol;
  if (text_ >= units_start_) return restore_model(c);
  std::uint32_t max_successor = ref(text_);

  if (min_successor == 0) {
    Context* cs = reduce_order(s, min_context_);
    if (cs == nullptr) return restore_model(c);
    min_successor = ref(cs);
  } else if (at(min_successor) < units_start_) {
    Context* cs = create_successors(false, s, min_context_);
    if (cs == nullptr) return restore_model(c);
    min_successor = ref(cs);
  }
  if (--order_fall_ == 0) {
    max_successor = min_successor;
    text_ -= (max_context_ != min_context_);
  }

  const unsigned flag = high_bits_flag3(found_symbol);
  const unsigned ns = min_context_->num_stats;
  const unsigned s0 = min_context_->summ_freq - ns - found_freq;
  for (; c != min_context_; c = suffix(c)) {
    const unsigned ns1 = c->num_stats;
    std::uint32_t sum;
    if (ns1 != 0) {
      if ((ns1 & 1) != 0) {
        const unsigned old_nu = (ns1 + 1) >> 1;
        const unsigned i = units_to_index(old_nu);
        if (i != units_to_index(old_nu + 1)) {
          void* block = alloc_units(i + 1);
          if (block == nullptr) return restore_model(c);
          void* old = stats(c);
          copy_units(block, old, old_nu);
          insert_node(old, i);
          c->stats = ref(block);
        }
      }
      sum = c->summ_freq;
      sum += static_cast<unsigned>(3 * ns1 + 1 < ns);
    } else {
      State* t = static_cast<State*>(alloc_units(0));
      if (t == nullptr) return restore_model(c);
      const State only = *one_state(c);
      *t = only;
      c->stats = ref(t);
      unsigned freq = only.freq;
      freq = freq < max_freq / 4 - 1 ? freq << 1 : max_freq - 4;
      t->freq = static_cast<std::uint8_t>(freq);
      sum = freq + init_esc_ + (ns > 2);
    }

    State* added = stats(c) + ns1 + 1;
    std::uint32_t cf = 2 * (sum + 6) * static_cast<std::uint32_t>(found_freq);
    const std::uint32_t sf = static_cast<std::uint32_t>(s0) + sum;
    added->symbol = found_symbol;
    c->num_stats = static_cast<std::uint8_t>(ns1 + 1);
    added->set_successor(max_successor);
    c->flags = static_cast<std::uint8_t>(c->flags | flag);
    if (cf < 6 * sf) {
      cf = 1 + static_cast<std::uint32_t>(cf > sf) + static_cast<std::uint32_t>(cf >= 4 * sf);
      sum += 4;
    } else {
      cf = 4 + static_cast<std::uint32_t>(cf > 9 * sf) + static_cast<std::uint32_t>(cf > 12 * sf) +
           static_cast<std::uint32_t>(cf > 15 * sf);
      sum += cf;
    }
    c->summ_freq = static_cast<std::uint16_t>(sum);
    added->freq = static_cast<std::uint8_t>(cf);
  }
  max_context_ = min_context_ = context(min_successor);
}

void PpmdI::rescale() {
  State* const first = stats(min_context_);
  State* s = found_state_;
  if (s != first) {
    const State found = *s;
    do s[0] = s[-1];
    while (--s != first);
    *s = found;
  }
  unsigned sum_freq = s->freq;
  unsigned esc_freq = min_context_->summ_freq - sum_freq;
  const unsigned adder = order_fall_ != 0;
  sum_freq = (sum_freq + 4 + adder) >> 1;
  unsigned i = min_context_->num_stats;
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

  Context* mc = min_context_;
  if (s->freq == 0) {
    unsigned removed = 0;
    do ++removed;
    while ((--s)->freq == 0);
    esc_freq += removed;
    const unsigned num_stats = mc->num_stats;
    const unsigned kept = num_stats - removed;
    mc->num_stats = static_cast<std::uint8_t>(kept);
    const unsigned n0 = (num_stats + 2) >> 1;
    if (kept == 0) {
      unsigned freq = (2 * static_cast<unsigned>(first->freq) + esc_freq - 1) / esc_freq;
      if (freq > max_freq / 3) freq = max_freq / 3;
      mc->flags = static_cast<std::uint8_t>((mc->flags & flag_prev_high) + high_bits_flag3(first->symbol));
      State* only = one_state(mc);
      *only = *first;
      only->freq = static_cast<std::uint8_t>(freq);
      found_state_ = only;
      insert_node(first, units_to_index(n0));
      return;
    }
    const unsigned n1 = (kept + 2) >> 1;
    if (n0 != n1) mc->stats = ref(shrink_units(first, n0, n1));
  }
  mc->summ_freq = static_cast<std::uint16_t>(sum_freq + esc_freq - (esc_freq >> 1));
  mc->flags = static_cast<std::uint8_t>(mc->flags | flag_rescaled);
  found_state_ = stats(mc);
}

inline See* PpmdI::make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq) {
  const Context* mc = min_context_;
  const unsigned num_stats = mc->num_stats;
  if (num_stats == 0xFF) {
    esc_freq = 1;
    return &dummy_see_;
  }
  See* see = see_[ns_to_index[num_stats + 2] - 3] + static_cast<unsigned>(mc->summ_freq > 11 * (num_stats + 1)) +
             2 * static_cast<unsigned>(2 * num_stats < static_cast<unsigned>(suffix(mc)->num_stats) + num_masked) +
             mc->flags;
  esc_freq = see->take_mean();
  return see;
}

inline void PpmdI::next_context() {
  Context* c = context(found_state_->successor());
  if (order_fall_ == 0 && reinterpret_cast<std::uint8_t*>(c) >= units_start_) {
    min_context_ = max_context_ = c;
  } else {
    update_model();
  }
}

inline void PpmdI::update1() {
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

inline void PpmdI::update1_0() {
  State* s = found_state_;
  Context* mc = min_context_;
  const unsigned freq = s->freq;
  const unsigned summ = mc->summ_freq;
  prev_success_ = 2 * freq >= summ;
  run_length_ += static_cast<std::int32_t>(prev_success_);
  mc->summ_freq = static_cast<std::uint16_t>(summ + 4);
  s->freq = static_cast<std::uint8_t>(freq + 4);
  if (freq + 4 > max_freq) rescale();
  next_context();
}

inline void PpmdI::update2() {
  State* s = found_state_;
  const unsigned freq = s->freq + 4u;
  run_length_ = init_rl_;
  min_context_->summ_freq = static_cast<std::uint16_t>(min_context_->summ_freq + 4);
  s->freq = static_cast<std::uint8_t>(freq);
  if (freq > max_freq) rescale();
  update_model();
}

int PpmdI::decode_symbol(CarrylessRangeDecoder& rc) {
  std::uint8_t candidate[256];
  Context* mc = min_context_;
  if (mc->num_stats != 0) {
    State* s = stats(mc);
    warm_successor(s);  // the likeliest symbol: its next context is fetched while the range divides
    // A total above the range is cut to it, as the encoder does.
    const std::uint32_t total = std::min<std::uint32_t>(mc->summ_freq, rc.range());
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
    for (unsigned i = mc->num_stats; i != 0; --i) {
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
    rc.decode(high, total - high);
    std::fill(std::begin(candidate), std::end(candidate), 0xFF);
    for (State* t = stats(mc), *end = t + mc->num_stats + 1; t != end; ++t) candidate[t->symbol] = 0;
  } else {
    State* only = one_state(mc);
    warm_successor(only);  // a binary context mostly hits
    std::uint16_t& odds = bin_summ_[ns_to_index[only->freq - 1u]]
                                   [prev_success_ + ((run_length_ >> 26) & 0x20) +
                                    ns_to_bs_index[suffix(mc)->num_stats] + mc->flags];
    const unsigned p = odds;
    if (rc.decode_binary(p)) {
      odds = static_cast<std::uint16_t>(p + (1u << int_bits) - bin_mean(p));
      found_state_ = only;
      const int symbol = only->symbol;
      prev_success_ = 1;
      ++run_length_;
      only->freq = static_cast<std::uint8_t>(only->freq + (only->freq < 196));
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
    do {
      ++order_fall_;
      if (mc->suffix == 0) return end_mark;
      mc = suffix(mc);
    } while (mc->num_stats == num_masked);
    min_context_ = mc;

    State* const first = stats(mc);
    State* const end = first + mc->num_stats + 1;
    std::uint32_t high = 0;
    for (State* t = first; t != end; ++t) high += t->freq & candidate[t->symbol];

    std::uint32_t esc_freq = 0;
    See* see = make_esc_freq(num_masked, esc_freq);
    const std::uint32_t full_total = esc_freq + high;
    const std::uint32_t total = std::min(full_total, rc.range());
    const std::uint32_t count = rc.threshold(total);
    if (count < high) {
      std::uint32_t acc = 0;
      State* t = first;
      for (;; ++t) {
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
    see->summ = static_cast<std::uint16_t>(see->summ + full_total);
    for (State* t = first; t != end; ++t) candidate[t->symbol] = 0;
  }
}

}  // namespace brosk::ppmd
