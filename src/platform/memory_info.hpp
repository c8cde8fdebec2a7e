// The size of the machine's physical memory.
#pragma once

#include <cstdint>

namespace brosk {

// Bytes of physical memory installed, or 0 when the system does not tell. Safe for concurrent use.
std::uint64_t physical_memory_bytes();
// Makes physical_memory_bytes() return `bytes` (0 restores the real size). For tests.
void set_physical_memory_override(std::uint64_t bytes);

}  // namespace brosk
