#include "platform/large_pages.hpp"

#include <sys/mman.h>

namespace brosk {

void advise_large_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // A refusal (no transparent huge pages in this kernel) leaves ordinary pages, which work the same.
  (void)madvise(data, size, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace brosk
