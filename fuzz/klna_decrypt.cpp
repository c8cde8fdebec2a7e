// Decryption of a whole .klna container with the password "password". Headers that ask for more than a
// small key-derivation cost are only parsed: the derivation itself is not what is fuzzed, and a real
// cost would turn every input into seconds of work.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_support.hpp"
#include "klna/klna_decrypt_stream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  const std::span<const std::uint8_t> input(data, size);
  MemoryReader probe(input);
  auto header = read_klna_header(probe);
  if (!header) return 0;
  if (header->kdf.memory_kib > 64 || header->kdf.passes > 2 || header->kdf.lanes > 2) return 0;
  constexpr std::string_view password = "password";
  MemoryReader reader(input);
  JobProgress progress;
  fuzz::NullWriter out;
  (void)decrypt_klna_container(reader, progress,
                               std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), out);
  return 0;
}
