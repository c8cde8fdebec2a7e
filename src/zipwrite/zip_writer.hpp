// The ZIP writer: entries, folder entries, the central directory and the end records, written strictly
// forward into a byte sink (it never seeks back to patch a header). An entry is a local header, its data
// (stored or DEFLATE, optionally WinZip AES-256 encrypted) and, when its sizes were not known when the
// header was written, a data descriptor. ZIP64 fields are written where sizes, offsets or the entry
// count need them. The sink is a ZipOutput or the .klna writer; offsets count from the sink's first byte.
//
// Calling order for one archive: any number of (write_directory_entries, start_entry, write_entry_data
// zero or more times, finish_entry), then write_directory_entries to the end of the inputs, then
// write_central_directory. The writer's own errors are InvalidData errors with a fixed Ukrainian text
// (the same in every interface language); errors of the sink are passed on unchanged, and a failed
// write does not count as written. One thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "inputs/input_walk.hpp"
#include "platform/random.hpp"
#include "zipwrite/aes_entry.hpp"

namespace brosk {

inline constexpr std::uint64_t zip64_entry_threshold = 0xF0000000;  // recorded sizes from here are ZIP64
inline constexpr std::uint64_t zip32_limit = 0xFFFFFFFE;             // the largest value kept in 32 bits
inline constexpr std::size_t aes_entry_overhead = 28;                // salt 16, verification 2, code 10

struct EntryOptions {
  std::string_view name;  // UTF-8, "/" between components
  std::uint16_t dos_date = 0x0021;
  std::uint16_t dos_time = 0;
  std::uint8_t method = 0;  // 0 stored, 8 DEFLATE
  bool zip64 = false;       // the file's recorded size is at least zip64_entry_threshold
};

// Sizes known before the data is written (compressed: the data bytes, without encryption overhead).
struct KnownSizes {
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  std::uint32_t crc = 0;
};

// What the caller counted over the data it wrote.
using EntryTotals = KnownSizes;

struct EntryRecord {
  std::string name;
  std::uint64_t compressed = 0;  // includes the AES overhead of an encrypted entry
  std::uint64_t uncompressed = 0;
  std::uint32_t crc = 0;  // 0 for encrypted entries
  std::uint64_t local_header_offset = 0;
  bool aes = false;
  std::vector<std::uint8_t> aes_extra;  // the 11 bytes of the local header, repeated in the central directory
  std::uint32_t external_attributes = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // as written: 99 for encrypted entries
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  bool zip64 = false;
};

// Where the per-entry AES salts come from; tests give a fixed source.
using SaltSource = std::function<IoResult<Salt16>()>;

// An encrypted entry's salt and the keys derived from it and the password, made before the entry
// starts (by another thread: the derivation is the costly part of a small encrypted entry).
struct PreparedAesKeys {
  Salt16 salt;
  AesEntryWriter keys;
};

class ZipWriter {
 public:
  enum class EntryState : std::uint8_t { None, KnownSizes, DataDescriptor };

  // Writes into `sink`, which must outlive the writer and which its owner closes. With a password
  // (UTF-8 bytes, copied and wiped when the writer goes) every file entry is encrypted, each with a salt
  // from `salts`.
  explicit ZipWriter(Writer& sink, std::optional<std::span<const std::uint8_t>> password = std::nullopt,
                     SaltSource salts = random_array<16>);
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Writes the local header (and, with a password, the salt and password verification value) and
  // opens the entry: with known sizes, or for a data descriptor when `known` is absent. Fails with
  // "попередній запис ZIP не завершено" when an entry is open, "файл завеликий для запису без ZIP64"
  // when known sizes need ZIP64 and options.zip64 is false, and InvalidInput when the name is longer
  // than 65535 bytes; nothing is written then. A failing AES set-up leaves the entry recorded and open.
  IoResult<void> start_entry(const EntryOptions& options, std::optional<KnownSizes> known);
  // The same for an entry encrypted with `prepared`, with or without a password of the writer's own:
  // the prepared salt and verification value follow the header, and the keys encrypt the data.
  IoResult<void> start_entry(const EntryOptions& options, std::optional<KnownSizes> known,
                             PreparedAesKeys prepared);
  // Appends data to the open entry, encrypting a copy when the entry is encrypted. "немає відкритого
  // запису ZIP" without an open entry.
  IoResult<void> write_entry_data(std::span<const std::uint8_t> bytes);
  // Ends the open entry (closed whatever follows): the AES code, then the data descriptor, or the check
  // of the totals against the known sizes ("розміри запису ZIP не збігаються із заголовком"). A
  // non-ZIP64 entry that grew past 32 bits fails with "файл збільшився під час архівації понад 4 ГіБ"
  // before its descriptor. "немає відкритого запису ZIP" without an open entry.
  IoResult<void> finish_entry(EntryTotals totals);
  // Writes an entry for every folder among inputs[next, end) (its name with exactly one trailing "/")
  // and leaves next = end; files are skipped. "попередній запис ZIP не завершено" when a folder is due
  // while an entry is open.
  IoResult<void> write_directory_entries(std::span<const InputEntry> inputs, std::size_t& next, std::size_t end);
  // Writes the central directory, the ZIP64 end records when the count reaches 65535 or the directory's
  // size or start passes 32 bits, and the end record. Called once, after the last entry;
  // "попередній запис ZIP не завершено" while an entry is open.
  IoResult<void> write_central_directory();

  std::uint64_t bytes_written() const { return bytes_written_; }
  EntryState state() const { return state_; }
  const std::vector<EntryRecord>& entries() const { return entries_; }

 private:
  IoResult<void> write(std::span<const std::uint8_t> bytes);
  // The checks, the local header and the record of a new entry, which is open afterwards.
  IoResult<void> open_entry(const EntryOptions& options, std::optional<KnownSizes> known, bool aes);
  IoResult<void> write_aes_preamble(const Salt16& salt, AesEntryWriter keys);
  IoResult<void> write_local_header(const EntryRecord& record, std::uint16_t version,
                                    std::span<const std::uint8_t> extra);

  Writer& sink_;
  std::uint64_t bytes_written_ = 0;
  std::vector<EntryRecord> entries_;
  EntryState state_ = EntryState::None;
  std::size_t current_ = 0;
  std::optional<SecureBuffer> password_;
  SaltSource salts_;
  std::optional<AesEntryWriter> aes_;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace brosk
