// The TAR reader: every header, long name and pax record, and every entry's data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/tar/tar_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  TarReader reader(input);
  fuzz::DrainBudget budget;
  for (int entries = 0; entries < 100000; ++entries) {
    auto entry = reader.next();
    if (!entry || !*entry) break;
    // Every other entry is passed over unread, so that both ways through the data are taken.
    if (entries % 2 == 0 && !budget.drain(reader.data())) break;
  }
  return 0;
}
