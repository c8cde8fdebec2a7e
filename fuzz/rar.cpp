// The RAR reader, every generation: open, then extract every entry into a writer that keeps nothing,
// with the password "password" and a dictionary bound small enough for a fuzzing process.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "formats/rar/rar_reader.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brosk;
  constexpr std::string_view password = "password";
  MemoryReader input(std::span(data, size));
  auto source = std::make_shared<rar::SharedSource>(input);
  rar::RarOptions options;
  options.password.emplace(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()));
  options.dictionary_cap = std::uint64_t{64} << 20;
  auto archive = rar::open_rar(source, size, options);
  if (!archive) return 0;
  (void)(*archive)->extract_all(options, [](const rar::RarEntry&) -> rar::RarResult<std::unique_ptr<Writer>> {
    return std::make_unique<fuzz::NullWriter>();
  });
  return 0;
}
