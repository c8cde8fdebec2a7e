// The LZH reader: header levels 0 to 3 with their checks, every decoder it has, the running CRC-16;
// every other entry is passed over unread.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/lzh/lzh_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  lzh::LzhReader reader(input);
  fuzz::DrainBudget budget;
  for (int entries = 0; entries < 100000; ++entries) {
    auto header = reader.next();
    if (!header || !*header) break;
    lzh::EntryData* entry = entries % 2 == 0 ? reader.open_data() : nullptr;
    if (entry != nullptr && !budget.drain(*entry)) break;
    if (!reader.skip_rest()) break;
  }
  return 0;
}
