// Watches the block array of a derivation: it is the only aligned allocation of 64 KiB or more that
// the derivation makes, and the only one taken with the non-throwing aligned operator new.
#pragma once

#include <cstddef>

namespace brosk::test {

struct LargeAllocationLog {
  int allocations = 0;        // large aligned allocations granted since reset
  int wiped_releases = 0;     // of those, released with every byte zero
  int unwiped_releases = 0;   // released still holding data
};

void reset_large_allocations();
LargeAllocationLog large_allocations();
// The next large aligned allocation fails (returns null) as if the memory were not available.
void fail_next_large_allocation();

}  // namespace brosk::test
