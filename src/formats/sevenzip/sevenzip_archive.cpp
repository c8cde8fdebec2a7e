/*
 * Opens a 7z archive by finding and checking its end header, then walks the entries it describes.
 * open() follows the start header to the end header, or searches the tail when the start header is
 * blank, and read_database unpacks and parses what it finds. The same FolderKeys serve packed
 * headers and, later, visit(). Entries of a folder share one sequential decoder, so visit() reads
 * each through an EntryReader to its end before going on. Failures are sorted by whether the
 * folder is encrypted, since a wrong key looks like damaged data.
 */
#include "formats/sevenzip/sevenzip_archive.hpp"

#include <zlib.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/utf16.hpp"

namespace brosk::sevenzip {
namespace {

constexpr std::uint8_t signature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::uint8_t header_id = 0x01;
constexpr std::uint8_t encoded_header_id = 0x17;
// Bounds headers that unpack to yet another packed header: four layers are decoded and a fifth is
// refused.
constexpr int max_header_layers = 4;

std::uint32_t crc32_of(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(crc32(0, b.data(), static_cast<uInt>(b.size())));
}
std::uint64_t le64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
std::uint32_t le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first; as a promoted int, a value of 0x80 or more would be
  // shifted into the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A failure of decoding (damaged data, or garbage from a wrong key) as opposed to one of reading the
// archive itself (the system's errors, a cancellation).
bool is_decoding_failure(const IoError& e) {
  return e.kind() == IoErrorKind::InvalidData || e.kind() == IoErrorKind::UnexpectedEof ||
         e.kind() == IoErrorKind::Unsupported;
}

// A short archive becomes a plain message, while other errors keep their IoError inside, which
// lets map_7z_error recognise a cancellation later.
SevenZipError read_error(IoError e) {
  if (e.kind() == IoErrorKind::UnexpectedEof) return SevenZipError::other("the archive is truncated");
  return SevenZipError::io(std::move(e));
}

SevenZipResult<void> read_at(SeekReader& archive, std::uint64_t offset, std::span<std::uint8_t> buf) {
  auto pos = archive.seek(offset);
  if (!pos) return std::unexpected(read_error(std::move(pos).error()));
  auto ok = read_exact(archive, buf);
  if (!ok) return std::unexpected(read_error(std::move(ok).error()));
  return {};
}

// The password as the key derivation wants it: UTF-16LE bytes.
SecureBuffer utf16le_password(std::string_view password) {
  std::u16string units = utf8_to_utf16(password);
  SecureBuffer out(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Low byte first: U+00E9 becomes E9 00. A character outside the basic plane is two units and
    // so four bytes.
    out[2 * i] = static_cast<std::uint8_t>(units[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
  }
  secure_wipe(units.data(), units.size() * sizeof(char16_t));
  return out;
}

// The entry's data: exactly `size` bytes of the folder's reader, checked against the CRC at the end.
// Remembers whether a read failed, and how, so that the visit can tell the entry's failures from the
// visitor's own.
class EntryReader final : public Reader {
 public:
  // Borrows the folder's reader and the name, so both must outlive this object; visit() creates it
  // inside the loop over the folder's entries for that reason.
  EntryReader(Reader& folder, std::uint64_t size, std::optional<std::uint32_t> crc, const std::string& name)
      : folder_(folder), left_(size), crc_(crc), name_(name) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // A failure is permanent: later reads repeat it, so a caller that ignored it once cannot go on
    // with data from a broken position.
    if (failure_) return std::unexpected(*failure_);
    if (buf.empty()) return 0;
    if (left_ == 0) {
      // The CRC is compared on the read after the last byte, not with the last byte itself. A
      // caller that stops at exactly `size` bytes has not had the data checked yet. An empty entry
      // compares its CRC with 0, the CRC-32 of no bytes.
      if (crc_ && !checked_) {
        checked_ = true;
        if (running_ != *crc_) return fail(IoError(IoErrorKind::InvalidData, std::make_shared<ChecksumMismatch>(name_)));
      }
      return 0;
    }
    // Never asks for more than the entry has left, because the folder's reader also holds the
    // following entries: with 100 bytes left, a 64 KiB buffer still gets at most 100.
    auto n = folder_.read(buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_))));
    if (!n) return fail(std::move(n).error());
    if (*n == 0) return fail(IoError(IoErrorKind::InvalidData, "the data of an entry end early"));
    running_ = static_cast<std::uint32_t>(crc32(running_, buf.data(), static_cast<uInt>(*n)));
    left_ -= *n;
    return *n;
  }
  const std::optional<IoError>& failure() const { return failure_; }

 private:
  // Stores a copy for failure() and for repeated reads, then returns the error itself.
  std::unexpected<IoError> fail(IoError e) {
    failure_ = e;
    return std::unexpected(std::move(e));
  }
  Reader& folder_;
  std::uint64_t left_;
  std::optional<std::uint32_t> crc_;
  const std::string& name_;
  std::uint32_t running_ = 0;
  bool checked_ = false;
  std::optional<IoError> failure_;
};

class EmptyReader final : public Reader {
 public:
  IoResult<std::size_t> read(std::span<std::uint8_t>) override { return 0; }
};

// Decodes one folder whole into memory (the packed header), bounded by `cap`.
SevenZipResult<std::vector<std::uint8_t>> decode_header_folder(SeekReader& archive, const StreamsInfo& s, FolderKeys& keys,
                                                               const SevenZipLimits& limits) {
  if (s.folders.size() != 1) return std::unexpected(SevenZipError::other("damaged header (packed header)"));
  const Folder& folder = s.folders[0];
  // The declared size is checked before anything is decoded, and the loop below stops at that
  // size, so the output cannot grow past the limit.
  if (folder.unpack_size() > limits.header) return std::unexpected(SevenZipError::other("the header is too large"));
  const bool encrypted = folder_is_encrypted(folder);
  auto reader = open_folder(archive, s, 0, keys, {limits.dictionary, limits.model_memory});
  if (!reader) return std::unexpected(std::move(reader).error());
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> chunk(1 << 16);
  const std::uint64_t size = folder.unpack_size();
  while (out.size() < size) {
    auto n = (*reader)->read(std::span(chunk).first(static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - out.size()))));
    // An early end is treated like a read error, so in an encrypted folder both can point to the
    // password; unencrypted, the early end is reported as a damaged header.
    if (!n || *n == 0) {
      IoError e = n ? IoError(IoErrorKind::InvalidData, "the packed header ends early") : std::move(n).error();
      if (encrypted && is_decoding_failure(e)) return std::unexpected(SevenZipError::maybe_bad_password(std::move(e)));
      return std::unexpected(n ? SevenZipError::other("damaged header (packed header)") : read_error(std::move(e)));
    }
    out.insert(out.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*n));
  }
  // Garbage from a wrong key can decode to the right length, so for an encrypted header a CRC
  // mismatch is also reported as a possible password problem.
  if (folder.crc && crc32_of(out) != *folder.crc) {
    if (encrypted) return std::unexpected(SevenZipError::maybe_bad_password(IoError(IoErrorKind::InvalidData, "header CRC")));
    return std::unexpected(SevenZipError::other("damaged header (CRC)"));
  }
  return out;
}

}  // namespace

namespace {

// The header database from the header bytes at `offset` (absolute): unpacked through its folder when
// it is packed, then parsed.
SevenZipResult<Header> read_database(SeekReader& archive, std::vector<std::uint8_t> bytes, std::uint64_t offset,
                                     FolderKeys& keys, const SevenZipLimits& limits) {
  const ParseBounds bounds{offset};
  if (bytes.empty()) return Header{};  // an archive with nothing in it
  // Peels one packed layer per pass, until the first byte is no longer the packed-header id.
  // Reading bytes[0] relies on the empty checks before the loop and at the end of each pass.
  for (int layer = 0; bytes[0] == encoded_header_id; ++layer) {
    if (layer == max_header_layers) return std::unexpected(SevenZipError::other("damaged header (packed header)"));
    auto streams = parse_encoded_header(std::span(bytes).subspan(1), bounds);
    if (!streams) return std::unexpected(std::move(streams).error());
    auto decoded = decode_header_folder(archive, *streams, keys, limits);
    if (!decoded) return std::unexpected(std::move(decoded).error());
    bytes = std::move(*decoded);
    if (bytes.empty()) return std::unexpected(SevenZipError::other("damaged header (packed header)"));
  }
  if (bytes[0] != header_id) return std::unexpected(SevenZipError::other("damaged header"));
  return parse_header(std::span(bytes).subspan(1), bounds);
}

// A writer that stopped before it went back to fill in the start header leaves it all zero; the header
// then still ends the archive. Looks for it among the last bytes, newest candidate first.
SevenZipResult<Header> find_database(SeekReader& archive, std::uint64_t length, FolderKeys& keys,
                                     const SevenZipLimits& limits) {
  constexpr std::uint64_t search_window = 1 << 20;
  constexpr int max_attempts = 64;
  // The caller guarantees more than 32 bytes, so the subtraction cannot wrap and the window stays
  // clear of the start header. A file of 5000 bytes is searched from offset 32, a larger one over
  // its last 1 MiB.
  const std::uint64_t from = length - std::min(length - 32, search_window);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(length - from));
  BROSK_TRY(read_at(archive, from, tail));
  int attempts = 0;
  for (std::size_t i = tail.size(); i-- > 0 && attempts < max_attempts;) {
    if (tail[i] != header_id && tail[i] != encoded_header_id) continue;
    // Either id is a common byte value, and a candidate may lead to a whole folder being decoded,
    // so the number of tries is capped as well as the window.
    ++attempts;
    std::vector<std::uint8_t> bytes(tail.begin() + static_cast<std::ptrdiff_t>(i), tail.end());
    auto header = read_database(archive, std::move(bytes), from + i, keys, limits);
    // Without the start header's CRC only a header that lists entries counts as found.
    if (header && !header->entries.empty()) return header;
    if (header) continue;
    // A missing password or a failing read would not be cured by an earlier candidate, so these
    // end the search and reach the caller. The other kinds move on to the next candidate.
    if (header.error().kind() == SevenZipError::Kind::PasswordRequired ||
        header.error().kind() == SevenZipError::Kind::Io) {
      return header;
    }
  }
  return std::unexpected(SevenZipError::other("damaged header (no end header)"));
}

}  // namespace

SevenZipResult<std::unique_ptr<SevenZipArchive>> SevenZipArchive::open(SeekReader& archive, std::string_view password,
                                                                       const SevenZipLimits& limits) {
  auto length = archive.length();
  if (!length) return std::unexpected(read_error(std::move(length).error()));
  std::array<std::uint8_t, 32> start{};
  if (*length < start.size()) return std::unexpected(SevenZipError::other("not a 7z archive"));
  BROSK_TRY(read_at(archive, 0, start));
  if (std::memcmp(start.data(), signature, sizeof(signature)) != 0)
    return std::unexpected(SevenZipError::other("not a 7z archive"));
  if (start[6] != 0) return std::unexpected(SevenZipError::other("unsupported 7z version"));
  // Made before the header is read, because a packed header may itself be encrypted; afterwards
  // the keys move into the archive object for visit().
  FolderKeys keys(utf16le_password(password));
  const bool zeroed = std::all_of(start.begin() + 8, start.end(), [](std::uint8_t b) { return b == 0; });
  // With exactly 32 bytes there is no tail to search; such a file goes on to the CRC check below
  // and fails there.
  if (zeroed && *length > 32) {
    auto header = find_database(archive, *length, keys, limits);
    if (!header) return std::unexpected(std::move(header).error());
    return std::unique_ptr<SevenZipArchive>(new SevenZipArchive(archive, std::move(*header), std::move(keys), limits));
  }
  // The CRC covers bytes 12 to 31, that is the offset, size and CRC of the end header, so those
  // fields are used only after this check.
  if (crc32_of(std::span(start).subspan(12, 20)) != le32(start.data() + 8))
    return std::unexpected(SevenZipError::other("damaged header (start header CRC)"));
  const std::uint64_t next_offset = le64(start.data() + 12);
  const std::uint64_t next_size = le64(start.data() + 20);
  const std::uint32_t next_crc = le32(start.data() + 28);
  const std::uint64_t available = *length - 32;
  // Written with a subtraction because the sum of two 64-bit values from the file could wrap. With
  // 1000 bytes available, offset 900 and size 200 fail as 200 > 100. The offset is tested first,
  // which keeps the subtraction from going below zero.
  if (next_offset > available || next_size > available - next_offset)
    return std::unexpected(SevenZipError::other("the archive is truncated"));
  // Must come before the buffer is allocated, as the size is taken from the file.
  if (next_size > limits.header) return std::unexpected(SevenZipError::other("the header is too large"));

  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(next_size));
  // The stored offset counts from the end of the 32-byte start header.
  BROSK_TRY(read_at(archive, 32 + next_offset, bytes));
  if (crc32_of(bytes) != next_crc) return std::unexpected(SevenZipError::other("damaged header (CRC)"));
  auto header = read_database(archive, std::move(bytes), 32 + next_offset, keys, limits);
  if (!header) return std::unexpected(std::move(header).error());
  return std::unique_ptr<SevenZipArchive>(new SevenZipArchive(archive, std::move(*header), std::move(keys), limits));
}

SevenZipResult<void> SevenZipArchive::visit(const EntryVisitor& visit) {
  const auto& entries = header_.entries;
  const auto& folders = header_.streams.folders;
  // Runs on across folders and is not reset: the streams of all folders together line up, in
  // order, with the entries that have data.
  std::size_t next = 0;  // first entry with data not visited yet
  std::vector<std::uint8_t> drain(1 << 16);
  for (std::size_t f = 0; f < folders.size(); ++f) {
    // A folder without streams has no entry to serve, so it is not opened and cannot fail the
    // visit.
    if (folders[f].substreams == 0) continue;
    const bool encrypted = folder_is_encrypted(folders[f]);
    auto folder = open_folder(archive_, header_.streams, f, keys_, {limits_.dictionary, limits_.model_memory});
    if (!folder) return std::unexpected(std::move(folder).error());
    for (std::uint32_t k = 0; k < folders[f].substreams; ++k) {
      while (!entries[next].has_stream) ++next;  // the parser matched entries to sub-streams
      const Entry& e = entries[next++];
      EntryReader data(**folder, e.size, e.crc, e.name);
      const SevenZipEntry view{e.name, e.is_dir, e.is_anti, e.mtime, e.size, true};
      auto done = visit(view, data);
      // The visitor may leave data unread: read it through the check, so the next entry starts right.
      while (done && !data.failure()) {
        auto n = data.read(drain);
        if (!n || *n == 0) break;
      }
      // The reader's own failure is looked at before the visitor's result: a visitor normally
      // passes a read error back, and taken as its own error it would lose the password or
      // checksum meaning.
      const auto& failure = data.failure();
      if (!failure && done) continue;
      // The data were fine and the visitor itself failed, for example on a full disk. This stays
      // an I/O error even in an encrypted folder.
      if (!failure) return std::unexpected(SevenZipError::io(std::move(done).error()));
      // The entry's data failed: a wrong password shows this way in an encrypted folder.
      IoError error = *failure;
      if (encrypted && is_decoding_failure(error)) return std::unexpected(SevenZipError::maybe_bad_password(std::move(error)));
      // Must be tested before the kinds below: a mismatch is also of kind InvalidData and would
      // otherwise end up as a general message.
      if (const auto* mismatch = error.payload_as<ChecksumMismatch>())
        return std::unexpected(SevenZipError::checksum_failed(mismatch->what()));
      if (error.kind() == IoErrorKind::UnexpectedEof) return std::unexpected(SevenZipError::other("the archive is truncated"));
      if (error.kind() == IoErrorKind::InvalidData || error.kind() == IoErrorKind::Unsupported)
        return std::unexpected(SevenZipError::other(error.message()));
      return std::unexpected(SevenZipError::io(std::move(error)));
    }
  }
  // Second pass for folders, empty files and other entries without data. They belong to no folder
  // stream, so no decoder is opened and they get a reader that ends at once.
  for (const Entry& e : entries) {
    if (e.has_stream) continue;
    EmptyReader none;
    const SevenZipEntry view{e.name, e.is_dir, e.is_anti, e.mtime, 0, false};
    auto done = visit(view, none);
    if (!done) return std::unexpected(SevenZipError::io(std::move(done).error()));
  }
  return {};
}

}  // namespace brosk::sevenzip
