// Parallel ZIP extraction as a test run: every entry decoded and checked, nothing written.
#include "zip_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  brosk::fuzz::run_zip(data, size, true);
  return 0;
}
