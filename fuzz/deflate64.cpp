// The Deflate64 decoder over a raw stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/deflate64.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  // The decoder owns its reader, and drain pulls the output through it.
  Deflate64Reader decoder(std::make_unique<MemoryReader>(std::span(data, size)));
  (void)fuzz::drain(decoder);
  // A decoding error is an ordinary outcome for fuzz input, so the run returns 0 either way.
  return 0;
}
