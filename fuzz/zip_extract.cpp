// Parallel ZIP extraction into a folder: names, folders, output files, the pool and every method.
#include "zip_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brosk::fuzz::run_zip(data, size, false);
  return 0;
}
