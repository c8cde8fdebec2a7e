// The ARJ reader: main and local headers, methods 0 to 4, the size and CRC checks.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/arj/arj_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  auto reader = arj::ArjReader::open(input);
  if (!reader) return 0;
  fuzz::DrainBudget budget;
  for (int entries = 0; entries < 100000; ++entries) {
    auto header = reader->next();
    if (!header || !*header) break;
    auto entry = reader->open_data();
    if (!entry) {
      if (!reader->skip()) break;
      continue;
    }
    if (!budget.drain(**entry)) break;
  }
  return 0;
}
