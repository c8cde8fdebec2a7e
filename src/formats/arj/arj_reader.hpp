// Our ARJ reader: the main header, then one local header after another, each entry's data either
// passed over by a seek or decoded as a stream through the method's window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "codecs/lzh_block_decoder.hpp"
#include "core/io.hpp"
#include "formats/arj/arj_fastest_decoder.hpp"
#include "formats/arj/arj_header.hpp"

namespace brosk::arj {

// The name of a compression method in the unsupported-method text: "8 (no data, no CRC)", "9 (no
// data)", "<n> (unknown)".
std::string method_name(std::uint8_t method);

// The entry's name as text: every stored byte stands for the character of the same code (U+0000 to
// U+00FF), every backslash becomes a slash.
std::string entry_name(const ArjHeader& header);

// The modification time as a file time: Unix seconds on a Unix host, else a DOS date and time in
// local time. Nothing for a date that does not exist or lies before 1970.
std::optional<std::uint64_t> modified_time(const ArjHeader& header);

// An entry's data, decoded as it is read. The end of the data is reported only after the decoded size
// has been compared with the header's ("Decompressed size does not match the original size") and the
// CRC-32 of the data with the header's ("CRC32 mismatch"), both InvalidData. Errors of the archive
// stream pass unchanged. Borrows the archive stream. Not safe for concurrent use.
class EntryData final : public Reader {
 public:
  EntryData(Reader& archive, const ArjHeader& header);
  EntryData(const EntryData&) = delete;
  EntryData& operator=(const EntryData&) = delete;

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  // True once a read failed: the error came from the archive or its data, not from where they went.
  bool failed() const { return failed_; }

 private:
  IoResult<std::size_t> read_decoded(std::span<std::uint8_t> buf);
  IoResult<void> check_end() const;

  Reader& archive_;
  std::uint32_t expected_size_;
  std::uint32_t expected_crc_;
  std::uint64_t packed_left_;
  std::variant<std::monostate, LzhBlockDecoder, FastestDecoder> decoder_;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool failed_ = false;
};

// Reads one archive front to back. Belongs to one thread.
class ArjReader {
 public:
  // Reads the main header at the current position of `archive`, which the reader borrows. Errors:
  // read_header's, "Archive ends without any headers" when the first header is the end marker.
  static IoResult<ArjReader> open(SeekReader& archive);

  // The next local header, past whatever is left of the previous entry's data; nothing at the end
  // marker. An entry whose packed data would reach past the end of the archive is refused at once
  // with the early-end error ("failed to fill whole buffer", UnexpectedEof), before anything is read
  // or allocated for it.
  IoResult<std::optional<ArjHeader>> next();

  // Passes over the rest of the current entry's data with one seek.
  IoResult<void> skip();

  // The current entry's data. Errors: "Unsupported compression method <name>" (Unsupported), an
  // entry split across volumes, a stored entry whose sizes differ (InvalidData).
  IoResult<std::unique_ptr<EntryData>> open_data();

 private:
  explicit ArjReader(SeekReader& archive) : archive_(archive) {}

  SeekReader& archive_;
  std::optional<ArjHeader> current_;
  std::uint64_t next_header_ = 0;
};

}  // namespace brosk::arj
