// The ISO 9660 reader as a test run: descriptors, Joliet and Rock Ridge, the directory walk with its
// limits, multi-extent files, every file's data read and nothing written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/iso9660/extract_iso.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  ExtractRequest request;  // no destination: a test run
  ExtractGuard guard(std::nullopt, size);
  request.guard = &guard;
  JobProgress progress;
  (void)extract_iso(input, nullptr, request, guard, progress);
  return 0;
}
