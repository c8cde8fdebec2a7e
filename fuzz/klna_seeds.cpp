// Writes the seed containers of the .klna target into the folder it is given: contents of several
// sizes (empty, short, one padding block, one frame exactly, a frame and a bit), all with the
// password "password" and the smallest key-derivation cost, so that a fuzzing run can afford them.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "klna/klna_writer.hpp"
#include "platform/file.hpp"

namespace {

using namespace brosk;

bool write_seed(const std::filesystem::path& path, std::size_t content_size) {
  constexpr std::string_view password = "password";
  auto file = File::create_new(path);
  if (!file) return false;
  auto writer = start_klna_writer(
      ZipOutput::single_file(std::move(*file)),
      std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), KdfParams{8, 1, 1},
      [] { return IoResult<std::array<std::uint8_t, klna_salt_bytes>>(std::array<std::uint8_t, klna_salt_bytes>{7}); });
  if (!writer) return false;
  std::vector<std::uint8_t> content(content_size);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>("PK\3\4 seed text "[i % 16]);
  if (!write_klna_plaintext(*writer, content)) return false;
  auto output = finish_klna_writer(std::move(*writer));
  if (!output) return false;
  return finish_single_file_output(output->take_single_file()).has_value();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_klna_seeds FOLDER\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{31}, std::size_t{32}, std::size_t{1000},
                           std::size_t{1} << 20, (std::size_t{1} << 20) + 100}) {
    const auto path = dir / ("klna-" + std::to_string(size) + ".klna");
    std::filesystem::remove(path);
    if (!write_seed(path, size)) {
      std::fprintf(stderr, "fuzz_klna_seeds: could not write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
