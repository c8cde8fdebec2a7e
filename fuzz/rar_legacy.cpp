// The RAR 1.5 and 2.0 decoders over a raw packed stream, without the archive's headers and checks in
// front of them: the first byte picks the version (1.5, 2.0, 2.6) and whether a second entry continues
// the first one solid, the next three the unpacked size; the rest is the packed data, which two entries
// share half and half.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/rar/rar_legacy.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  if (size < 4) return 0;
  constexpr unsigned versions[] = {15, 20, 26};
  const unsigned version = versions[data[0] % 3];
  const bool solid_second = (data[0] & 0x80) != 0;
  const std::uint64_t unpacked = data[1] | std::uint64_t{data[2]} << 8 | std::uint64_t{static_cast<std::uint8_t>(data[3] & 0x0F)} << 16;
  const std::span<const std::uint8_t> packed(data + 4, size - 4);
  const std::size_t half = packed.size() / 2;
  rar::LegacyDecoder decoder;
  CancelToken token;
  fuzz::NullWriter out;
  MemoryReader first(packed.first(half));
  if (!decoder.decode(first, unpacked, version, false, out, token)) return 0;
  MemoryReader second(packed.subspan(half));
  (void)decoder.decode(second, unpacked, version, solid_second, out, token);
  return 0;
}
