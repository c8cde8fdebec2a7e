// The cabinet reader: our parse of the tables, then every file's data through the cabinet library and
// our callbacks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/cab/cab_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  auto reader = cab::CabReader::open(input);
  if (!reader) return 0;
  const std::size_t files = (*reader)->tables().files.size();
  // Every other file wanted, so that the files and folders left out are passed over too.
  std::vector<bool> wanted(files);
  for (std::size_t i = 0; i < files; i += 2) wanted[i] = true;
  (*reader)->plan(wanted);
  fuzz::DrainBudget budget;
  for (std::size_t i = 0; i < files; i += 2) {
    auto entry = (*reader)->open_file(i);
    if (!entry) break;
    if (!budget.drain(**entry)) break;
  }
  return 0;
}
