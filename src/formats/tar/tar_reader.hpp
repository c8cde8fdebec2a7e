// A forward-only TAR reader: v7, ustar (with its name prefix), GNU (long names, base-256 numbers, sparse
// entries) and pax extended headers, over any byte source. It never seeks: skipped data is read and
// dropped, so it works on a decoder's output as well as on a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/io.hpp"

namespace brosk {

// The largest GNU long-name or pax extended-header record the reader accepts; a larger one is refused
// before anything is allocated for it.
inline constexpr std::uint64_t tar_record_cap = 1 << 20;

enum class TarEntryKind : std::uint8_t {
  File,       // type "0" or a zero byte (named without a trailing "/")
  Directory,  // type "5", or an old-style file entry whose name ends in "/"
  Other,      // links, devices, FIFOs, contiguous files, sparse files, global headers, unknown types
};

struct TarEntry {
  // Raw name bytes: a pax "path" record, else a GNU long name, else the ustar prefix and name fields.
  std::string path;
  std::uint8_t type = 0;  // the header's type byte as stored
  TarEntryKind kind = TarEntryKind::Other;
  std::uint64_t size = 0;  // data bytes that follow the header (a pax "size" record overrides the field)
  // Seconds since 1970-01-01 UTC from the header's own mtime field (base-256 form: its last 8 bytes);
  // nothing when the field does not parse. A pax "mtime" record is not consulted.
  std::optional<std::uint64_t> mtime;
};

// Reads entries one after another from a borrowed source. Errors of the source pass through unchanged
// (a cancellation or a decoder's early end stays recognisable). The reader's own errors are InvalidData:
// "failed to read entire block" (the data end inside a header block), "unexpected EOF during skip" (the
// data end inside an entry that is being passed over), and texts for a bad checksum, a bad number, a
// malformed pax record or a record over tar_record_cap. Not safe for concurrent use.
class TarReader {
 public:
  explicit TarReader(Reader& source) : source_(source), data_(*this) {}
  TarReader(const TarReader&) = delete;
  TarReader& operator=(const TarReader&) = delete;

  // Passes over what is left of the current entry, then reads the next entry's header blocks (long-name
  // and pax records included). Nothing at the end of the archive: the first all-zero block, or the data
  // ending exactly where a header would start; afterwards it keeps answering nothing.
  IoResult<std::optional<TarEntry>> next();

  // The current entry's data, bounded to its size. A source that ends early ends this reader early too
  // (0 bytes, no error); the next call of next() then fails with "unexpected EOF during skip".
  Reader& data() { return data_; }

 private:
  class EntryData final : public Reader {
   public:
    explicit EntryData(TarReader& owner) : owner_(owner) {}
    IoResult<std::size_t> read(std::span<std::uint8_t> buf) override;

   private:
    TarReader& owner_;
  };

  IoResult<void> skip(std::uint64_t count);
  IoResult<void> skip_rest();
  // Reads one 512-byte block; false when the data end exactly before it.
  IoResult<bool> read_block(std::span<std::uint8_t> block);
  IoResult<std::string> read_record(std::uint64_t size);

  Reader& source_;
  EntryData data_;
  std::uint64_t remaining_ = 0;  // data bytes of the current entry not yet read
  std::uint64_t padding_ = 0;    // bytes after them up to the next block boundary
  bool done_ = false;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace brosk
