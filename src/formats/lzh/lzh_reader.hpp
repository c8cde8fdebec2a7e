// Our LZH reader: one header after another, strictly forward, each entry's data decoded by its method
// with a running CRC-16, and whatever an entry leaves unread passed over in small reads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/io.hpp"
#include "formats/lzh/lzh_header.hpp"

namespace brosk::lzh {

// The entry's path as text, "\" turned to "/": UTF-8 when the stored bytes are valid UTF-8, else the
// OEM code page.
std::string entry_name(const LzhHeader& header);

// The modification time as a file time: a DOS date and time taken as UTC as it stands, a Unix or a
// Windows time as it is. Nothing when there is none or the date does not exist.
std::optional<std::uint64_t> modified_time(const LzhHeader& header);

// Whether the reader decodes the header's method: -lh0-, -lz4-, -pm0- (stored), -lh1-, -lh4- to -lh7-,
// -lhx-, -lzs-, -lz5-.
bool has_decoder(const LzhHeader& header);

// An entry's decoded data with the CRC-16 of what has been read so far. Errors: the archive stream's
// own, unchanged (an early end of the archive as UnexpectedEof); damaged data as InvalidData "while
// decompressing: <detail>". Not safe for concurrent use.
class EntryData : public Reader {
 public:
  virtual std::uint16_t crc() const = 0;
};

// Reads one archive front to back through `archive`, which it borrows. Belongs to one thread.
class LzhReader {
 public:
  explicit LzhReader(Reader& archive);
  ~LzhReader();
  LzhReader(const LzhReader&) = delete;
  LzhReader& operator=(const LzhReader&) = delete;

  // The next header (read_lzh_header's results). The previous entry's data must have been passed over.
  IoResult<std::optional<LzhHeader>> next();
  // The current entry's decoded data; nullptr when has_decoder() is false. Valid until next().
  EntryData* open_data();
  // Reads whatever is left of the current entry's compressed data, in pieces of at most 8192 bytes.
  // The end of the archive simply ends the pass; a read error is returned as it is.
  IoResult<void> skip_rest();

  class Source;

 private:
  Reader& archive_;
  std::optional<LzhHeader> current_;
  std::unique_ptr<Source> source_;
  std::unique_ptr<EntryData> data_;
};

}  // namespace brosk::lzh
