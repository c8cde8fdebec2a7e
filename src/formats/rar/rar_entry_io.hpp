// What every generation's extraction shares: the writer that checksums decoded bytes on their way to
// the entry's writer, and the copy of stored (uncompressed) data.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/io.hpp"
#include "extract/cancel_token.hpp"
#include "formats/rar/blake2sp.hpp"
#include "formats/rar/rar_error.hpp"
#include "formats/rar/rar_reader.hpp"

namespace brosk::rar {

// Passes every byte on to inner (all of it, or the error) and keeps a CRC32 and, when asked, a
// BLAKE2sp of what passed. Not safe for concurrent use.
class ChecksumWriter final : public Writer {
 public:
  ChecksumWriter(Writer& inner, bool with_blake2) : inner_(inner) {
    if (with_blake2) blake2_.emplace();
  }
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  IoResult<void> flush() override { return inner_.flush(); }

  std::uint32_t crc32() const { return crc_; }
  std::array<std::uint8_t, 32> blake2() { return blake2_ ? blake2_->finish() : std::array<std::uint8_t, 32>{}; }
  std::uint64_t count() const { return count_; }

 private:
  Writer& inner_;
  std::uint32_t crc_ = 0;
  std::optional<Blake2sp> blake2_;
  std::uint64_t count_ = 0;
};

// Copies exactly size bytes (everything, when size is unknown) of stored data from in to out, testing
// the token before every block. A source that ends early is damage.
RarResult<void> copy_stored(Reader& in, std::optional<std::uint64_t> size, Writer& out, const CancelToken& token);

// The run's read of an entry's error from the decoder: when the entry was encrypted, damage of its data
// most likely means a wrong password, so it is reported in that category.
RarError as_entry_error(RarError error, bool encrypted);

// The split-entry error: the branch reads one stream and does not join RAR volumes.
RarError split_entry_error();

// One entry of extract_all, as every generation runs it: tests the token, stops with the split-entry
// error at an entry that continues in another volume, asks the sink for a writer (a folder gets one and
// nothing more), has decode write the entry into it, and flushes it. The first error ends the entry;
// damage of an encrypted entry's data is reported as a wrong password (as_entry_error).
RarResult<void> extract_entry(const RarEntry& entry, bool split, bool encrypted, const RarOptions& options,
                              const RarEntrySink& sink, const std::function<RarResult<void>(Writer&)>& decode);

}  // namespace brosk::rar
