// The one shape of an archive reader as the extraction substrate drives it (our ZIP reader is the
// template): the next entry's header, then that entry's data as a Reader. A reader knows nothing of
// paths, folders, the guard or the destination; the entry loop (entry_loop.hpp) does the rest.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "core/io.hpp"
#include "extract/archive_error.hpp"

namespace brosk {

// How an entry's stored name bytes become text.
enum class NameCoding : std::uint8_t {
  Utf8,       // UTF-8; every ill-formed sequence becomes U+FFFD
  Utf8OrOem,  // as they are when they are well-formed UTF-8, else the OEM code page (oem_to_string)
  Oem,        // the OEM code page of the interface language
};

enum class EntryKind : std::uint8_t {
  File,
  Folder,
  Other,  // links, devices, labels and the like: nothing is created
};

// A modification time as the archive stores it: none, a UTC file time (100-ns ticks since 1601), or an
// MS-DOS local date and time, which the loop converts with the process time zone.
struct EntryTime {
  enum class Form : std::uint8_t { None, Utc, DosLocal };
  Form form = Form::None;
  std::uint64_t utc = 0;
  std::uint16_t dos_date = 0;
  std::uint16_t dos_time = 0;

  static EntryTime none() { return {}; }
  static EntryTime file_time(std::uint64_t ticks) { return {Form::Utc, ticks, 0, 0}; }
  static EntryTime dos_local(std::uint16_t date, std::uint16_t time) { return {Form::DosLocal, 0, date, time}; }
};

// One entry's header.
struct ArchiveEntry {
  std::string raw_name;  // the name bytes as stored
  NameCoding coding = NameCoding::Utf8;
  EntryKind kind = EntryKind::File;
  std::optional<std::uint64_t> size;  // the decoded size, when the header gives it
  std::uint64_t packed_size = 0;      // the stored size, when the format has one (else 0)
  EntryTime modified;
  bool encrypted = false;
};

// Implemented by each format branch over its reader. Used by one thread.
class EntryReader {
 public:
  virtual ~EntryReader() = default;
  // The next entry in archive order, or nothing at the end of the archive; whatever the previous
  // entry's data left unread is passed over first. The reader's own errors, as the branch words them
  // (map_io_error, or a Message with the format's label).
  virtual std::expected<std::optional<ArchiveEntry>, ArchiveError> next_entry() = 0;
  // The current entry's decoded bytes, valid until the next call of next_entry. Asked for at most once
  // per entry, and only for a file that is going to be written. Errors met while reading come out of the
  // Reader as I/O errors.
  virtual std::expected<Reader*, ArchiveError> entry_data() = 0;
};

}  // namespace brosk
