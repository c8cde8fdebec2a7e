// Just enough of the 7z container for the codec tests: the pack streams and the coders of archives
// written with plain headers (`7zz a -mhc=off`), so a test can hand a coder exactly its input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace brosk::test {

struct ProbeCoder {
  std::vector<std::uint8_t> id;
  unsigned inputs = 1;
  unsigned outputs = 1;
  std::vector<std::uint8_t> properties;
};

struct ProbeFolder {
  std::vector<ProbeCoder> coders;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> bindings;  // (coder input, coder output)
  std::vector<std::uint64_t> packed_inputs;                       // coder input of each pack stream
  std::vector<std::uint64_t> unpack_sizes;                        // per coder output
  std::size_t first_pack_stream = 0;
};

struct ProbeArchive {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint64_t> pack_offsets;
  std::vector<std::uint64_t> pack_sizes;
  std::vector<ProbeFolder> folders;

  std::span<const std::uint8_t> pack_stream(std::size_t index) const {
    return std::span(bytes).subspan(pack_offsets.at(index), pack_sizes.at(index));
  }
};

// Parses the archive's plain header; fails the calling test (ADD_FAILURE) and returns an empty value
// on anything it does not know.
ProbeArchive probe_7z(const std::filesystem::path& path);

// The pack stream that feeds input `input` of coder `coder` in `folder`, directly (not through a
// binding); throws std::out_of_range when that input is bound to another coder.
std::span<const std::uint8_t> packed_input(const ProbeArchive& archive, const ProbeFolder& folder,
                                           unsigned coder, unsigned input);

}  // namespace brosk::test
