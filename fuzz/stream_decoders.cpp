// The single-stream decoders: the first byte picks the compression (gzip, bzip2, xz, raw LZMA, lzip,
// zstd, LZ4), the rest is the compressed stream.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "codecs/stream_decoder.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  if (size < 1) return 0;
  const auto kind = static_cast<StreamKind>(data[0] % 7);
  auto decoder = open_stream_decoder(kind, std::make_unique<MemoryReader>(std::span(data + 1, size - 1)));
  if (!decoder) return 0;
  (void)fuzz::drain(**decoder);
  return 0;
}
