// Data and helpers shared by the codec tests: text and machine code to compress, archives that `7zz`
// makes of them, and readers that misbehave on purpose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/io.hpp"
#include "support/test_support.hpp"

namespace brosk::test {

// Reproducible prose-like text: a few thousand invented words in a skewed distribution, with
// punctuation, numbers and line breaks, so that a context model meets many contexts.
std::vector<std::uint8_t> prose(std::size_t size, std::uint64_t seed = 7);

// The first `size` bytes of the programs in /usr/bin, taken in name order: real x86-64 machine code.
std::vector<std::uint8_t> machine_code(std::size_t size);

// Runs `7zz` with the arguments; fails the calling test with its output when it does not exit 0.
void run_7zz(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Reads everything from `reader` in reads of `chunk` bytes; returns the bytes or the first error.
IoResult<std::vector<std::uint8_t>> read_all(Reader& reader, std::size_t chunk = 1 << 16);

// A reader over bytes it owns.
class OwnedReader final : public Reader {
 public:
  explicit OwnedReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  explicit OwnedReader(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The payload of the error a FailingReader raises, recognised by its type.
class InjectedFailure final : public IoPayload {
 public:
  std::string display() const override { return "injected failure"; }
  std::string_view debug_name() const override { return "InjectedFailure"; }
};

// Serves `bytes` up to `fail_at`, then fails with an Other error carrying InjectedFailure; every read
// before that is cut to at most `step` bytes and answered Interrupted once in a while.
class FailingReader final : public Reader {
 public:
  FailingReader(std::span<const std::uint8_t> bytes, std::size_t fail_at, std::size_t step = 4093)
      : bytes_(bytes.begin(), bytes.end()), fail_at_(fail_at), step_(step) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t fail_at_;
  std::size_t step_;
  std::size_t pos_ = 0;
  unsigned calls_ = 0;
};

inline std::unique_ptr<Reader> reader_of(std::span<const std::uint8_t> bytes) {
  return std::make_unique<OwnedReader>(bytes);
}

}  // namespace brosk::test
