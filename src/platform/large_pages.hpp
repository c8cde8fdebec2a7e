// Large pages for big working arrays: fewer page faults and translation misses on random access.
#pragma once

#include <cstddef>

namespace brosk {

// The large page size that an array should be aligned to (and span) to benefit.
inline constexpr std::size_t large_page_size = std::size_t{2} << 20;

// Asks the system to back the range, which must start on a page boundary, with large pages where it
// can. Only advice: does nothing where the system does not support it. Safe for concurrent use.
void advise_large_pages(void* data, std::size_t size);

}  // namespace brosk
