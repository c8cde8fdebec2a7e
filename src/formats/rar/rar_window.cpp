/*
 * Allocates the ring dictionary, copies stretches of output back out of it and works out how large
 * it should be. The power-of-two size ties these together, as positions are wrapped with a mask.
 */
#include "formats/rar/rar_window.hpp"

#include <algorithm>
#include <bit>
#include <new>

namespace brosk::rar {

RarResult<LzWindow> LzWindow::create(std::uint64_t size) {
  LzWindow w;
  if (size == 0 || !std::has_single_bit(size) || size > (std::uint64_t{1} << 40))
    return rar_damaged("the dictionary size is not supported");
  // Zero-filled: a damaged stream that reads old data sees zeros, never another run's bytes.
  w.data_.reset(new (std::nothrow) std::uint8_t[size]());
  if (!w.data_) return rar_damaged("not enough memory for the dictionary");
  w.mask_ = size - 1;
  return w;
}

void LzWindow::read(std::uint64_t from, std::uint8_t* out, std::uint64_t n) const {
  const std::uint64_t start = from & mask_;
  // The part before the ring's end; the rest continues at index 0. In a 65,536-byte ring, 1,000
  // bytes from index 65,000 split into 536 and 464.
  const std::uint64_t first = std::min(n, mask_ + 1 - start);
  std::memcpy(out, data_.get() + start, first);
  if (first < n) std::memcpy(out + first, data_.get(), n - first);
}

std::uint64_t window_size_for(std::uint64_t dictionary, std::uint64_t total_output, bool total_known,
                              std::uint64_t floor) {
  std::uint64_t need = dictionary;
  if (total_known) {
    need = std::min(need, total_output);
    floor = std::min(floor, total_output);
  }
  // Never below 64 KiB. A 4 MiB dictionary with a known output of 100,000 bytes needs 100,000,
  // which rounds up to 131,072.
  need = std::max({need, floor, std::uint64_t{1} << 16});
  return std::bit_ceil(need);
}

}  // namespace brosk::rar
