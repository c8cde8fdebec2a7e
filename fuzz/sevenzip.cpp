// The 7z reader: headers (encrypted ones with the password "password"), folders and every coder, with
// memory bounds small enough for a fuzzing process.
#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/sevenzip/sevenzip_archive.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  MemoryReader input(std::span(data, size));
  sevenzip::SevenZipLimits limits;
  limits.dictionary = std::uint64_t{64} << 20;
  limits.model_memory = std::uint64_t{64} << 20;
  limits.header = std::uint64_t{16} << 20;
  auto archive = sevenzip::SevenZipArchive::open(input, "password", limits);
  if (!archive) return 0;
  (void)(*archive)->visit([](const sevenzip::SevenZipEntry&, Reader& entry) -> IoResult<void> {
    auto drained = fuzz::drain(entry);
    if (!drained) return std::unexpected(drained.error());
    return {};
  });
  return 0;
}
