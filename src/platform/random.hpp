// The system's random source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace brosk {

// Fills buf with cryptographically secure random bytes. Safe for concurrent use.
IoResult<void> random_bytes(std::span<std::uint8_t> buf);

// N fresh random bytes, the salt of a key derivation or of an encrypted entry; an Other error naming the
// failure otherwise. Safe for concurrent use.
template <std::size_t N>
IoResult<std::array<std::uint8_t, N>> random_array() {
  std::array<std::uint8_t, N> out{};
  if (auto filled = random_bytes(out); !filled)
    return io_fail(IoErrorKind::Other, "getrandom: " + filled.error().message());
  return out;
}

}  // namespace brosk
