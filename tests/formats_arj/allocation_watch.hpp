// The largest single allocation made while watching, to show that what a header claims takes no memory.
#pragma once

#include <cstddef>

namespace brosk::test {

void start_watching_allocations();
// The largest size asked of operator new since the start.
std::size_t stop_watching_allocations();

}  // namespace brosk::test
