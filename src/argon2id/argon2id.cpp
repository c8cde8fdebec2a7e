/*
 * Turns a password and salt into a 32-byte key by filling a large block array whose contents
 * depend on one another. argon2id_derive_core checks the cost, hashes all inputs into H0, seeds
 * two blocks per lane from it, and then runs fill_slice for the four slices of each pass in order.
 * Threads share the array and take whole lanes, and they are joined between slices because a lane
 * may read what other lanes wrote in earlier ones. The last blocks of the lanes are XORed and
 * hashed into the output. Once the array exists, success and cancellation both wipe it before
 * freeing it.
 */
#include "argon2id/argon2id.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "core/bytes.hpp"
#include "argon2id/argon2_block.hpp"
#include "core/wipe.hpp"
#include "platform/large_pages.hpp"
#include "platform/memory_info.hpp"
#include "platform/system_info.hpp"
#include "platform/threads.hpp"

namespace brosk {
namespace {

// This and the next two values are hashed into H0, so a change to any of them changes every
// derived key.
constexpr std::uint32_t argon2_version = 0x13;
constexpr std::uint32_t type_argon2id = 2;
constexpr std::uint32_t hash_length = 32;
// The rounding of the block count in argon2id_derive_core uses a literal 4 that has to agree with
// this.
constexpr std::uint32_t slices = 4;
// One address block supplies one pseudo-random word per block filled, and a block has 128 words.
constexpr std::uint32_t addresses_per_block = 128;
// Blocks filled between two looks at the cancel flag: about 4 MiB, a few milliseconds.
constexpr std::uint32_t blocks_per_cancel_test = 4096;

struct Le32 {
  std::uint8_t bytes[4];
  explicit Le32(std::uint32_t v) {
    store_le32(bytes, v);
  }
  // The view points into this object, so it is valid only while the object lives. A temporary in a
  // call's argument list lasts until that call returns.
  operator ByteView() const { return ByteView(bytes, 4); }
};

void block_from_bytes(Argon2Block& block, const std::uint8_t* bytes) {
  for (int k = 0; k < 128; ++k) block.v[k] = load_le64(bytes + 8 * k);
}

void block_to_bytes(const Argon2Block& block, std::uint8_t* bytes) {
  for (int k = 0; k < 128; ++k) store_le64(bytes + 8 * k, block.v[k]);
}

// The order matters beyond the choice of error: with lanes already limited to 0xFFFFFF, 8 * lanes
// is at most 134217720 and cannot overflow 32 bits.
std::optional<Argon2idError> check_params(const Argon2idParams& p) {
  if (p.lanes < 1 || p.lanes > 0xFFFFFF) return Argon2idError::InvalidLanes;
  if (p.passes < 1) return Argon2idError::NoPasses;
  if (p.memory_kib < 8 * p.lanes) return Argon2idError::TooLittleMemory;
  if (p.passes > argon2id_max_passes) return Argon2idError::TooManyPasses;
  if (p.memory_kib > argon2id_max_memory_kib) return Argon2idError::TooMuchMemory;
  const std::uint64_t physical = physical_memory_bytes();
  // A physical size of 0 skips this test. The product is taken in 64 bits because 4 GiB in bytes
  // does not fit in 32. With 1 GiB of memory the limit is 512 MiB: 600000 KiB is refused, while
  // 262144 KiB passes whatever the machine.
  if (physical != 0 && p.memory_kib > argon2id_always_allowed_memory_kib && std::uint64_t{p.memory_kib} * 1024 > physical / 2)
    return Argon2idError::TooMuchMemory;
  return std::nullopt;
}

// The shape of one derivation's block array, shared read-only by the lane threads.
struct Matrix {
  // Lanes lie one after another: column j of lane l is at l * lane_length + j.
  // argon2id_derive_core owns the array.
  Argon2Block* blocks;
  std::uint32_t block_count;  // m'
  std::uint32_t passes;
  std::uint32_t lanes;
  std::uint32_t lane_length;
  std::uint32_t segment_length;
  Argon2CompressFn compress;
  const JobProgress* progress;  // its cancel flag stops the fill; may be null

  bool cancelled() const { return progress != nullptr && progress->cancel_requested(); }
};

// Per-thread working blocks, wiped when the thread's share is done.
struct Workspace {
  Argon2Block scratch[2];
  // Words 0 to 5 describe the segment, word 6 counts its address blocks and the rest stay zero.
  Argon2Block input;
  Argon2Block addresses;
};

// The static is initialised once even when lane threads arrive together, and is only read
// afterwards.
const Argon2Block& zero_block() {
  static const Argon2Block zero{};
  return zero;
}

// Applies G twice to the counter block, with zero as the other input. The counter goes up first,
// so a segment's first address block is made with 1. The second call reads and writes the same
// block, which G permits.
void next_addresses(const Matrix& m, Workspace& ws) {
  ++ws.input.v[6];
  m.compress(zero_block(), ws.input, ws.addresses, false, ws.scratch);
  m.compress(zero_block(), ws.addresses, ws.addresses, false, ws.scratch);
}

// The position in the reference lane of the block that index `index` of this segment refers to.
std::uint32_t reference_index(const Matrix& m, std::uint32_t pass, std::uint32_t slice, std::uint32_t index,
                              std::uint32_t pseudo_rand, bool same_lane) {
  const std::uint32_t seg = m.segment_length;
  std::uint32_t area;
  if (pass == 0) {
    if (slice == 0) {
      // Only this segment has blocks yet, and the previous one is left out because G already takes
      // it as its other input. The index starts at 2, so the area is at least 1.
      area = index - 1;
    } else {
      // In its own lane a block may refer to the finished slices and to this segment up to the
      // block before the previous one; in another lane, only to finished slices. With seg = 256,
      // slice 2 and index 10 that is 521 or 512 blocks. At index 0 another lane also loses its
      // newest block.
      area = same_lane ? slice * seg + index - 1 : slice * seg - (index == 0 ? 1 : 0);
    }
  } else {
    // Later passes can use the three other segments of the lane, whose blocks are the most
    // recently finished ones.
    area = same_lane ? m.lane_length - seg + index - 1 : m.lane_length - seg - (index == 0 ? 1 : 0);
  }
  // Squaring favours recent blocks. With area 100 and pseudo_rand 0x80000000, x becomes
  // 0x40000000, the scaled value is 25 and relative is 74; pseudo_rand 0 gives 99, the newest
  // block allowed.
  std::uint64_t x = pseudo_rand;
  x = (x * x) >> 32;
  const std::uint64_t relative = area - 1 - ((std::uint64_t{area} * x) >> 32);
  // After the first pass the oldest usable segment is the one following the current, so counting
  // starts there and wraps. With seg = 256, pass 1 and slice 1, start is 512, and relative 600
  // lands on 1112 % 1024 = 88.
  const std::uint64_t start = (pass == 0 || slice == slices - 1) ? 0 : std::uint64_t{slice + 1} * seg;
  return static_cast<std::uint32_t>((start + relative) % m.lane_length);
}

// False when the cancel flag stopped the segment part-way.
bool fill_segment(const Matrix& m, std::uint32_t pass, std::uint32_t lane, std::uint32_t slice, Workspace& ws) {
  // In the first half of the first pass the references come from a counter, so the memory access
  // pattern does not depend on the password. Later ones come from the previous block's content.
  const bool independent = pass == 0 && slice < 2;
  // The first two blocks of the lane were already written from H0.
  const std::uint32_t first = (pass == 0 && slice == 0) ? 2 : 0;
  if (independent) {
    std::memset(&ws.input, 0, sizeof ws.input);
    ws.input.v[0] = pass;
    ws.input.v[1] = lane;
    ws.input.v[2] = slice;
    ws.input.v[3] = m.block_count;
    ws.input.v[4] = m.passes;
    ws.input.v[5] = type_argon2id;
    // The loop then starts at 2 and would not reach a multiple of 128 before index 128, so the
    // first address block is made here.
    if (first != 0) next_addresses(m, ws);
  }
  Argon2Block* lane_base = m.blocks + std::size_t{lane} * m.lane_length;
  for (std::uint32_t i = first; i < m.segment_length; ++i) {
    if (i % blocks_per_cancel_test == 0 && m.cancelled()) return false;
    const std::uint32_t j = slice * m.segment_length + i;
    // Column 0 continues from the last block of the lane. This arises only after the first pass,
    // which starts at column 2.
    const Argon2Block& prev = lane_base[j == 0 ? m.lane_length - 1 : j - 1];
    std::uint64_t pseudo_rand;
    if (independent) {
      if (i % addresses_per_block == 0) next_addresses(m, ws);
      pseudo_rand = ws.addresses.v[i % addresses_per_block];
    } else {
      pseudo_rand = prev.v[0];
    }
    // The high 32 bits choose the lane and the low 32 bits the position in it. In the very first
    // slice other lanes have nothing finished to read, so the lane stays its own.
    const std::uint32_t ref_lane =
        (pass == 0 && slice == 0) ? lane : static_cast<std::uint32_t>((pseudo_rand >> 32) % m.lanes);
    const std::uint32_t ref_index = reference_index(m, pass, slice, i, static_cast<std::uint32_t>(pseudo_rand),
                                                    ref_lane == lane);
    const Argon2Block& ref = m.blocks[std::size_t{ref_lane} * m.lane_length + ref_index];
    // The reference block is a random one far away: ask for all its lines at once.
    for (int line = 0; line < 16; ++line) __builtin_prefetch(ref.v + 8 * line);
    // The first pass must overwrite, since the block holds uninitialised memory; later passes XOR
    // into the old content.
    m.compress(prev, ref, lane_base[j], pass != 0, ws.scratch);
  }
  return true;
}

// Fills every lane's segment of one slice. Within a slice a lane reads other lanes only in finished
// slices, so the lanes run side by side and meet again when the slice ends. False when cancelled.
bool fill_slice(const Matrix& m, std::uint32_t pass, std::uint32_t slice, unsigned thread_count) {
  // fetch_add hands each lane to exactly one thread, so two threads never write the same segment.
  std::atomic<std::uint32_t> next_lane{0};
  // Relaxed order is enough because the flag carries no data; joining the helpers is what makes
  // their blocks visible to the next slice.
  std::atomic<bool> stopped{false};
  auto work = [&] {
    Workspace ws;
    for (std::uint32_t lane; !stopped.load(std::memory_order_relaxed) &&
                             (lane = next_lane.fetch_add(1, std::memory_order_relaxed)) < m.lanes;) {
      if (!fill_segment(m, pass, lane, slice, ws)) stopped.store(true, std::memory_order_relaxed);
    }
    secure_wipe(&ws, sizeof ws);
  };
  if (thread_count <= 1) {
    work();
    return !stopped.load(std::memory_order_relaxed);
  }
  std::vector<std::jthread> helpers;
  try {
    helpers.reserve(thread_count - 1);
    for (unsigned i = 0; i + 1 < thread_count; ++i)
      helpers.emplace_back([&] {
        set_current_thread_name("brosk-argon2id");
        work();
      });
  } catch (...) {
    // Too few threads only makes the slice slower: the calling thread takes what nobody else took.
  }
  work();
  helpers.clear();  // joins them, so that every segment of the slice is done (or stopped)
  return !stopped.load(std::memory_order_relaxed);
}

// Each variable-length input is preceded by its length, so moving a byte from the password to the
// salt changes the hash. The requested memory goes in, not the rounded block count: 32 and 33 KiB
// with 4 lanes both fill 32 blocks but give different keys.
void derive_h0(const Argon2idParams& p, ByteView password, ByteView salt, ByteView secret, ByteView ad,
               std::uint8_t (&h0)[64]) {
  blake2b_hash(h0, {Le32(p.lanes), Le32(hash_length), Le32(p.memory_kib), Le32(p.passes), Le32(argon2_version),
                    Le32(type_argon2id), Le32(static_cast<std::uint32_t>(password.size())), password,
                    Le32(static_cast<std::uint32_t>(salt.size())), salt,
                    Le32(static_cast<std::uint32_t>(secret.size())), secret,
                    Le32(static_cast<std::uint32_t>(ad.size())), ad});
}

}  // namespace

const char* argon2id_error_text(Argon2idError error) {
  switch (error) {
    case Argon2idError::InvalidLanes:
      return "некоректна кількість доріжок";
    case Argon2idError::NoPasses:
      return "кількість проходів має бути ≥ 1";
    case Argon2idError::TooLittleMemory:
      return "замало пам'яті: потрібно ≥ 8 KiB на доріжку";
    case Argon2idError::TooManyPasses:
      return "забагато проходів: допускається не більше 64";
    case Argon2idError::TooMuchMemory:
      return "забагато пам'яті: допускається не більше 4 GiB і не більше половини фізичної пам'яті";
    case Argon2idError::OutOfMemory:
      return "не вдалося виділити пам'ять для Argon2id";
    case Argon2idError::Cancelled:
      return "";
  }
  // Reached only for a value outside the enumeration. Without a default label a compiler can warn
  // about an unhandled enumerator.
  return "";
}

Argon2idResult argon2id_derive(const Argon2idParams& params, ByteView password, std::span<const std::uint8_t, 16> salt,
                               std::span<std::uint8_t, 32> out, const JobProgress* progress) {
  return argon2id_derive_core(params, password, salt, {}, {}, out, progress);
}

Argon2idResult argon2id_derive_core(const Argon2idParams& params, ByteView password,
                                    std::span<const std::uint8_t, 16> salt, ByteView secret,
                                    ByteView associated_data, std::span<std::uint8_t, 32> out,
                                    const JobProgress* progress) {
  if (auto error = check_params(params)) return std::unexpected(*error);
  if (progress != nullptr && progress->cancel_requested()) return std::unexpected(Argon2idError::Cancelled);

  std::uint8_t h0[64];
  derive_h0(params, password, salt, secret, associated_data, h0);

  // Rounds down to a multiple of 4 * lanes so that all segments are equal: 100 KiB with 3 lanes
  // gives 12 * 8 = 96 blocks. The minimum of 8 KiB per lane guarantees segments of at least two
  // blocks, room for the two seeded ones.
  const std::uint32_t block_count = 4 * params.lanes * (params.memory_kib / (4 * params.lanes));
  const std::size_t bytes = std::size_t{block_count} * sizeof(Argon2Block);
  // Large pages make the random reads of the fill cheaper; they need an array aligned to them.
  const bool large = bytes >= large_page_size;
  const std::align_val_t alignment{large ? large_page_size : alignof(Argon2Block)};
  // No zero fill: the first pass writes every block before anything reads it.
  auto* blocks = static_cast<Argon2Block*>(::operator new(bytes, alignment, std::nothrow));
  if (blocks == nullptr) {
    secure_wipe(h0, sizeof h0);
    return std::unexpected(Argon2idError::OutOfMemory);
  }
  if (large) advise_large_pages(blocks, bytes);
  const Matrix m{blocks,
                 block_count,
                 params.passes,
                 params.lanes,
                 block_count / params.lanes,
                 block_count / params.lanes / slices,
                 argon2_compress_impl(),
                 progress};
  // Wiping has to come before the delete, and the delete must be given the alignment used for the
  // allocation.
  auto release = [&] {
    secure_wipe(blocks, bytes);
    ::operator delete(blocks, alignment);
    secure_wipe(h0, sizeof h0);
  };

  std::uint8_t block_bytes[sizeof(Argon2Block)];
  for (std::uint32_t lane = 0; lane < m.lanes; ++lane) {
    Argon2Block* lane_base = m.blocks + std::size_t{lane} * m.lane_length;
    for (std::uint32_t k = 0; k < 2; ++k) {
      argon2_hprime(block_bytes, {ByteView(h0), Le32(k), Le32(lane)});
      block_from_bytes(lane_base[k], block_bytes);
    }
  }

  // More threads than lanes would find no work. A count of 0 or 1 makes fill_slice run on the
  // calling thread alone.
  const unsigned thread_count = std::min<std::uint32_t>(m.lanes, processor_count());
  for (std::uint32_t pass = 0; pass < m.passes; ++pass) {
    for (std::uint32_t slice = 0; slice < slices; ++slice) {
      if (!fill_slice(m, pass, slice, thread_count)) {
        secure_wipe(block_bytes, sizeof block_bytes);
        release();
        return std::unexpected(Argon2idError::Cancelled);
      }
    }
  }

  // Copied out of the array, so the other lanes can be XORed in without changing it and the result
  // outlives release().
  Argon2Block final_block = m.blocks[m.lane_length - 1];
  for (std::uint32_t lane = 1; lane < m.lanes; ++lane) {
    const Argon2Block& last = m.blocks[std::size_t{lane} * m.lane_length + m.lane_length - 1];
    for (int k = 0; k < 128; ++k) final_block.v[k] ^= last.v[k];
  }
  block_to_bytes(final_block, block_bytes);
  argon2_hprime(out, {ByteView(block_bytes)});

  release();
  secure_wipe(&final_block, sizeof final_block);
  secure_wipe(block_bytes, sizeof block_bytes);
  return {};
}

}  // namespace brosk
