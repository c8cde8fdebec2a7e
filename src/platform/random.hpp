// The system's random source.
#pragma once

#include <cstdint>
#include <span>

#include "core/result.hpp"

namespace brosk {

// Fills buf with cryptographically secure random bytes. Safe for concurrent use.
IoResult<void> random_bytes(std::span<std::uint8_t> buf);

}  // namespace brosk
