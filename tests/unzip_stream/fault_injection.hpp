// Allocation failures on chosen threads, to see what a fault inside an extraction thread does. The test
// program replaces the global operator new; while no FailAllocations lives, it only allocates.
#pragma once

#include <cstddef>

namespace brosk::test {

enum class FaultThreads {
  Workers,  // threads whose name starts with "brosk-unzip-"
  Caller,   // the thread that made the FailAllocations
};

// While it lives, every allocation of at least `min_size` bytes on the chosen threads throws
// std::bad_alloc. One at a time.
class FailAllocations {
 public:
  FailAllocations(FaultThreads threads, std::size_t min_size);
  ~FailAllocations();
  FailAllocations(const FailAllocations&) = delete;
  FailAllocations& operator=(const FailAllocations&) = delete;
  // How many allocations it refused.
  std::size_t refused() const;
};

}  // namespace brosk::test
