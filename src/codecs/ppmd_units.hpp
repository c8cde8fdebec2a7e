// The unit allocator both PPMd variants run inside their arena: size classes of 1-128 units of 12
// bytes, blocks split on demand, and the text area at the bottom as the last resort. The variants
// differ only in how a free block is recorded and how free blocks are glued back together, which the
// model class supplies (insert_node, remove_node, glue_free_blocks). Internal to the codecs layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "codecs/ppmd_common.hpp"
#include "core/result.hpp"
#include "platform/large_pages.hpp"

namespace brosk::ppmd {

// Frees an arena with the alignment it was taken with.
struct ArenaFree {
  std::align_val_t alignment;
  void operator()(std::uint8_t* p) const { ::operator delete[](p, alignment); }
};
using ArenaBytes = std::unique_ptr<std::uint8_t[], ArenaFree>;

template <class Model>
class UnitArena {
 public:
  UnitArena(const UnitArena&) = delete;
  UnitArena& operator=(const UnitArena&) = delete;

 protected:
  // The arena for a model of memory_size bytes, taken once: Unsupported outside [min, max], Other when
  // the memory cannot be had.
  // The model's reads jump all over the arena, so an arena of a large page or more is taken on large
  // pages (rounded up to whole ones): far fewer translation misses per symbol.
  static IoResult<ArenaBytes> take_arena(std::uint32_t memory_size, std::uint32_t min, std::uint32_t max) {
    if (memory_size < min || memory_size > max)
      return io_fail(IoErrorKind::Unsupported, "ppmd: unsupported model memory size");
    std::size_t bytes = std::size_t{align(memory_size)} + memory_size;
    const bool large = bytes >= large_page_size;
    if (large) bytes = (bytes + large_page_size - 1) / large_page_size * large_page_size;
    const std::align_val_t alignment{large ? large_page_size : alignof(std::max_align_t)};
    ArenaBytes arena(static_cast<std::uint8_t*>(::operator new[](bytes, alignment, std::nothrow)), ArenaFree{alignment});
    if (!arena) return io_fail(IoErrorKind::Other, "ppmd: not enough memory for the model");
    if (large) advise_large_pages(arena.get(), bytes);
    return arena;
  }

  UnitArena(std::uint32_t memory_size, ArenaBytes arena)
      : arena_(std::move(arena)), base_(arena_.get()), size_(memory_size), align_offset_(align(memory_size)) {}

  std::uint32_t ref(const void* p) const {
    return static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(p) - base_);
  }
  std::uint8_t* at(std::uint32_t r) const { return base_ + r; }

  // Starts fetching the record a state's successor link names (a context, or text when none is made
  // yet), so that it is on its way before the next symbol needs it. Changes nothing.
  void warm_successor(const State* s) const { __builtin_prefetch(base_ + s->successor()); }

  // Empties the arena: the text area at the bottom, the last 7/8 (whole units) for records.
  void reset_units() {
    std::fill(std::begin(free_list_), std::end(free_list_), 0);
    text_ = base_ + align_offset_;
    hi_unit_ = text_ + size_;
    lo_unit_ = units_start_ = hi_unit_ - size_ / 8 / unit_size * 7 * unit_size;
    glue_count_ = 0;
  }

  void split_block(void* block, unsigned old_index, unsigned new_index) {
    const unsigned nu = index_to_units(old_index) - index_to_units(new_index);
    std::uint8_t* rest = static_cast<std::uint8_t*>(block) + units_to_bytes(index_to_units(new_index));
    unsigned i = units_to_index(nu);
    if (index_to_units(i) != nu) {
      const unsigned k = index_to_units(--i);
      model().insert_node(rest + units_to_bytes(k), nu - k - 1);
    }
    model().insert_node(rest, i);
  }

  // Files a glued free block of nu units back into the size classes.
  void refile(std::uint8_t* block, unsigned nu) {
    for (; nu > 128; nu -= 128, block += units_to_bytes(128)) model().insert_node(block, num_indexes - 1);
    unsigned i = units_to_index(nu);
    if (index_to_units(i) != nu) {
      const unsigned k = index_to_units(--i);
      model().insert_node(block + units_to_bytes(k), nu - k - 1);
    }
    model().insert_node(block, i);
  }

  void* alloc_units_rare(unsigned index) {
    if (glue_count_ == 0) {
      model().glue_free_blocks();
      if (free_list_[index] != 0) return model().remove_node(index);
    }
    unsigned i = index;
    do {
      if (++i == num_indexes) {
        // Last resort: take the units from the top of the text area.
        const std::uint32_t bytes = units_to_bytes(index_to_units(index));
        --glue_count_;
        if (static_cast<std::uint32_t>(units_start_ - text_) > bytes) return units_start_ -= bytes;
        return nullptr;
      }
    } while (free_list_[i] == 0);
    void* block = model().remove_node(i);
    split_block(block, i, index);
    return block;
  }

  void* alloc_units(unsigned index) {
    if (free_list_[index] != 0) return model().remove_node(index);
    const std::uint32_t bytes = units_to_bytes(index_to_units(index));
    if (static_cast<std::uint32_t>(hi_unit_ - lo_unit_) >= bytes) {
      void* block = lo_unit_;
      lo_unit_ += bytes;
      return block;
    }
    return alloc_units_rare(index);
  }

  // One unit for a context record: from the top of the free gap first.
  void* alloc_context_unit() {
    if (hi_unit_ != lo_unit_) return hi_unit_ -= unit_size;
    if (free_list_[0] != 0) return model().remove_node(0);
    return alloc_units_rare(0);
  }

  ArenaBytes arena_;
  std::uint8_t* base_;
  std::uint32_t size_;
  std::uint32_t align_offset_;  // so that the records at the top end on a 4-byte boundary
  std::uint8_t* lo_unit_ = nullptr;
  std::uint8_t* hi_unit_ = nullptr;
  std::uint8_t* text_ = nullptr;
  std::uint8_t* units_start_ = nullptr;
  std::uint32_t glue_count_ = 0;
  std::uint32_t free_list_[num_indexes] = {};

 private:
  static std::uint32_t align(std::uint32_t memory_size) { return (4 - memory_size) & 3; }
  Model& model() { return static_cast<Model&>(*this); }
};

}  // namespace brosk::ppmd
