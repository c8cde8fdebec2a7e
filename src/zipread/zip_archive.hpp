// Reading a ZIP archive from a seekable stream: the end records, the central directory, and each
// entry's raw or decoded data.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/step_decoder.hpp"
#include "core/io.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

// A reader over one byte range of a SeekReader. It seeks before a read whenever the stream was moved
// elsewhere, so several ranges of one stream may be read in turn (never concurrently). Errors of the
// stream pass through unchanged; a stream that ends inside the range ends the range there (fewer bytes;
// the entry's decoder then reports its data as cut short).
class RangeReader final : public Reader {
 public:
  RangeReader(SeekReader& stream, std::uint64_t start, std::uint64_t size)
      : stream_(&stream), pos_(start), remaining_(size) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;
  std::uint64_t remaining() const { return remaining_; }

 private:
  SeekReader* stream_;
  std::uint64_t pos_;
  std::uint64_t remaining_;
};

class ZipArchive {
 public:
  // Reads the end of central directory record (searched in the last 22 + 65535 bytes), the ZIP64
  // locator and end record when present, and the whole central directory in stored order. Bytes before
  // the archive (a self-extracting stub) are allowed: the offsets are shifted to match. The stream is
  // borrowed and must outlive the archive. Errors: Io (the stream's error unchanged), InvalidArchive,
  // UnsupportedArchive. Not safe for concurrent use (it shares the one stream).
  static ZipResult<ZipArchive> open(SeekReader& stream);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  std::uint64_t archive_length() const { return length_; }
  // Bytes before the archive proper (0 for a plain ZIP file).
  std::uint64_t prefix_length() const { return prefix_; }
  // The archive comment, raw bytes.
  const std::vector<std::uint8_t>& comment() const { return comment_; }

  // Checks entry i's local header and gives a reader of its raw (still compressed, still encrypted)
  // bytes, exactly compressed_size long. Errors: InvalidArchive (bad signature, data past the end), Io.
  ZipResult<RangeReader> locate(std::size_t i);
  // Where entry i's raw bytes start in the stream (after checking its local header, as locate does).
  ZipResult<std::uint64_t> data_offset(std::size_t i);

  // A reader of entry i's decoded bytes: decrypted with the password when the entry is encrypted (the
  // password is ignored otherwise), decompressed, and checked at its end (CRC-32, or the WinZip AES
  // authentication code for AE-2); a mismatch or data longer than declared is an InvalidData read error.
  // Errors at opening: UnsupportedArchive made by ZipError::password_required() (encrypted, no password),
  // InvalidPassword, UnsupportedMethod, InvalidArchive, Io. The reader borrows the archive's stream.
  ZipResult<std::unique_ptr<Reader>> open_entry(std::size_t i,
                                                std::optional<std::span<const std::uint8_t>> password);

 private:
  ZipArchive(SeekReader& stream) : stream_(&stream) {}
  ZipResult<void> read_central_directory(std::uint64_t offset, std::uint64_t size, std::uint64_t count);

  SeekReader* stream_;
  std::uint64_t length_ = 0;
  std::uint64_t prefix_ = 0;
  std::vector<std::uint8_t> comment_;
  std::vector<ZipEntry> entries_;
};

// Decoding pieces over any reader of an entry's raw bytes (also used by forward-only extraction): the
// decryptor, then the method decoder, then the end check. `raw` must give exactly the entry's
// compressed_size bytes (for example a MemoryReader over bytes read by locate on another thread). Errors as
// for ZipArchive::open_entry. Safe to call from several threads at once, each with its own reader; the
// result is not safe for concurrent use. A deflated entry is decoded with `inflater` when one is given
// (the caller's own, reset here and borrowed by the reader), else with zlib.
// With check_crc false the reader leaves the CRC-32 to the caller, who takes it of the decoded bytes
// elsewhere (the declared size and the AES code are still checked here); see entry_crc_checked.
ZipResult<std::unique_ptr<Reader>> open_entry_decoder(const ZipEntry& entry, std::unique_ptr<Reader> raw,
                                                      std::optional<std::span<const std::uint8_t>> password,
                                                      StepDecoder* inflater = nullptr, bool check_crc = true);

// Whether the entry's decoded bytes must match its CRC-32 (every entry but WinZip AES AE-2, which
// authenticates them instead).
bool entry_crc_checked(const ZipEntry& entry);

// What a CRC-32 mismatch of an entry's decoded bytes reads as, however the CRC was taken.
IoError entry_crc_mismatch();

}  // namespace brosk
