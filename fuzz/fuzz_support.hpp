// What the fuzz targets share: a writer that keeps nothing, a bounded drain of a reader, and a scratch
// folder for the targets that write files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/io.hpp"

namespace brosk::fuzz {

// Accepts every byte and keeps none; counts them.
class NullWriter final : public Writer {
 public:
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    written += data.size();
    return data.size();
  }
  std::uint64_t written = 0;
};

// Reads `reader` until its end, an error or `cap` bytes, whichever comes first: a decoder that expands
// far is still run through its checks without turning one input into minutes of work.
IoResult<std::uint64_t> drain(Reader& reader, std::uint64_t cap = std::uint64_t{64} << 20);

// The bytes one input may decode over all its entries: an input of many entries that each expand far
// would otherwise take minutes even with each entry capped.
class DrainBudget {
 public:
  // Drains `reader` within what is left; false once it fails or the budget is spent.
  bool drain(Reader& reader);

 private:
  std::uint64_t left_ = std::uint64_t{64} << 20;
};

// An empty folder of this process, on a memory file system where there is one. Each call empties it.
const std::filesystem::path& fresh_scratch_dir();

}  // namespace brosk::fuzz
