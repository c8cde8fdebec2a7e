/*
 * Finds a ZIP archive's central directory by searching backwards from the end of the stream, then
 * parses its headers into entries_. open picks end-record candidates, directory_from_end tests
 * each one and works out how far the archive is shifted, and read_central_directory adds that
 * shift to the entries' offsets. Later calls take an entry index: data_offset checks the local
 * header, locate wraps the raw bytes in a RangeReader and open_entry puts the decoder on top. All
 * of them move the one borrowed stream, so no read relies on where the last one left it.
 */
#include "zipread/zip_archive.hpp"

#include <algorithm>
#include <array>

#include "core/bytes.hpp"

namespace brosk {

namespace {

constexpr std::uint32_t local_header_sig = 0x04034b50;
constexpr std::uint32_t central_header_sig = 0x02014b50;
constexpr std::uint32_t end_sig = 0x06054b50;
constexpr std::uint32_t zip64_end_sig = 0x06064b50;
constexpr std::uint32_t zip64_locator_sig = 0x07064b50;
constexpr std::size_t end_size = 22;
constexpr std::size_t zip64_end_size = 56;
constexpr std::size_t zip64_locator_size = 20;
constexpr std::size_t central_header_size = 46;
constexpr std::uint16_t zip_version_encrypted_directory = 62;
constexpr std::size_t local_header_size = 30;
constexpr std::size_t max_comment = 65535;
// End-record candidates tried before giving up; a comment full of false signatures costs no more.
constexpr int max_end_candidates = 64;

std::unexpected<ZipError> invalid(std::string text) {
  return std::unexpected(ZipError::invalid_archive(std::move(text)));
}

ZipResult<void> read_at(SeekReader& stream, std::uint64_t offset, std::span<std::uint8_t> buf) {
  if (auto s = stream.seek(offset); !s) return std::unexpected(ZipError::io(std::move(s).error()));
  if (auto r = read_exact(stream, buf); !r) {
    // A stream that ends before its reported length counts as a damaged archive, not as an I/O
    // failure.
    if (r.error().kind() == IoErrorKind::UnexpectedEof) return invalid("the archive ends early");
    return std::unexpected(ZipError::io(std::move(r).error()));
  }
  return {};
}

ZipResult<std::uint32_t> signature_at(SeekReader& stream, std::uint64_t length, std::uint64_t offset) {
  // 0 matches none of the signatures, so a position too near the end reads as not found. Comparing
  // offset first keeps the subtraction from wrapping.
  if (offset > length || length - offset < 4) return 0u;
  std::array<std::uint8_t, 4> b{};
  BROSK_TRY(read_at(stream, offset, b));
  return load_le32(b, 0);
}

// Where the central directory lies, found from one end-record candidate.
struct Directory {
  std::uint64_t offset = 0;  // absolute, prefix included
  std::uint64_t size = 0;
  std::uint64_t count = 0;
  std::uint64_t prefix = 0;
};

// Reads the ZIP64 end record that the locator before the end record at `end_pos` points to. The
// locator's offset does not count a prefix, so a record not found there is looked for right before the
// locator.
ZipResult<std::optional<Directory>> read_zip64_end(SeekReader& stream, std::uint64_t length, std::uint64_t end_pos,
                                                   std::uint64_t& records_start) {
  // The caller has already seen the locator's signature, so end_pos is at least 20 and this cannot
  // wrap.
  std::uint64_t locator_pos = end_pos - zip64_locator_size;
  std::array<std::uint8_t, zip64_locator_size> loc{};
  BROSK_TRY(read_at(stream, locator_pos, loc));
  std::uint64_t declared = load_le64(loc, 8);
  std::uint64_t record_pos = 0;
  bool found = false;
  if (declared <= locator_pos && locator_pos - declared >= zip64_end_size) {
    auto sig = signature_at(stream, length, declared);
    if (!sig) return std::unexpected(std::move(sig).error());
    if (*sig == zip64_end_sig) {
      found = true;
      record_pos = declared;
    }
  }
  // With the locator at 5000, the second place tried is 4944. That finds only a record of exactly
  // 56 bytes.
  if (!found && locator_pos >= zip64_end_size) {
    auto sig = signature_at(stream, length, locator_pos - zip64_end_size);
    if (!sig) return std::unexpected(std::move(sig).error());
    if (*sig == zip64_end_sig) {
      found = true;
      record_pos = locator_pos - zip64_end_size;
    }
  }
  if (!found) return invalid("the ZIP64 end of central directory record is missing");
  std::array<std::uint8_t, zip64_end_size> rec{};
  BROSK_TRY(read_at(stream, record_pos, rec));
  // Version 6.2 of the record is the one that describes an encrypted central directory, whose headers
  // cannot be read without the certificate or password that encrypted them.
  if ((load_le16(rec, 14) & 0xFF) >= zip_version_encrypted_directory)
    return std::unexpected(ZipError::unsupported_archive("an encrypted central directory is not supported"));
  Directory dir;
  dir.count = load_le64(rec, 32);
  dir.size = load_le64(rec, 40);
  dir.offset = load_le64(rec, 48);
  // The directory has to end before this record, not before the classic end record, so the
  // caller's limit moves back.
  records_start = record_pos;
  // The distance between where the record says it is and where it is: the prefix.
  dir.prefix = record_pos - std::min(record_pos, declared);
  return dir;
}

// Checks one end-record candidate at end_pos; an empty result means "not this one".
ZipResult<std::optional<Directory>> directory_from_end(SeekReader& stream, std::uint64_t length,
                                                       std::uint64_t end_pos, std::span<const std::uint8_t> rec) {
  Directory dir;
  dir.count = load_le16(rec, 10);
  dir.size = load_le32(rec, 12);
  dir.offset = load_le32(rec, 16);
  std::uint64_t records_start = end_pos;
  bool zip64 = false;
  if (end_pos >= zip64_locator_size) {
    auto sig = signature_at(stream, length, end_pos - zip64_locator_size);
    if (!sig) return std::unexpected(std::move(sig).error());
    zip64 = *sig == zip64_locator_sig;
  }
  if (zip64) {
    auto z = read_zip64_end(stream, length, end_pos, records_start);
    if (!z) return std::unexpected(std::move(z).error());
    dir = **z;
  }
  // Turns the candidate down and also keeps the subtraction for actual from wrapping.
  if (dir.size > records_start) return std::optional<Directory>{};
  // Each header takes at least 46 bytes, so a 100-byte directory can hold at most two. Dividing
  // avoids the overflow that count * 46 could bring.
  if (dir.count > dir.size / central_header_size)
    return invalid("the central directory claims more entries than it can hold");
  std::uint64_t actual = records_start - dir.size;  // where a directory right before the end records starts
  // A directory may start at this place if it ends by records_start and begins with a central
  // header. An empty one has no header to check, so its bounds alone decide.
  auto plausible = [&](std::uint64_t at) -> ZipResult<bool> {
    if (at > records_start || records_start - at < dir.size) return false;
    if (dir.count == 0) return true;
    auto sig = signature_at(stream, length, at);
    if (!sig) return std::unexpected(std::move(sig).error());
    return *sig == central_header_sig;
  };
  // Unshifted first (the directory may be followed by padding); else a prefix before the archive.
  if (!zip64 || dir.prefix == 0) {
    auto at_declared = plausible(dir.offset);
    if (!at_declared) return std::unexpected(std::move(at_declared).error());
    if (*at_declared) {
      dir.prefix = 0;
      return dir;
    }
  }
  // Suppose the records start at 1500, the size is 200 and the declared offset is 800. Then actual
  // is 1300 and the prefix 500, which is later added to the local header offsets. The test keeps
  // that subtraction from wrapping.
  if (actual >= dir.offset) {
    auto at_actual = plausible(actual);
    if (!at_actual) return std::unexpected(std::move(at_actual).error());
    if (*at_actual) {
      dir.prefix = actual - dir.offset;
      dir.offset = actual;
      return dir;
    }
  }
  return std::optional<Directory>{};
}

// Reads a byte range through a buffer, for walking the central directory.
class BufferedRange {
 public:
  BufferedRange(SeekReader& stream, std::uint64_t start, std::uint64_t size) : range_(stream, start, size) {}
  // Counts the bytes already buffered as well as those still in the stream; range_ alone would
  // report too few.
  std::uint64_t remaining() const { return range_.remaining() + (len_ - pos_); }
  // Fills out completely or fails, refilling buf_ whenever it is drained, so a header may straddle
  // two refills.
  ZipResult<void> take(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
      if (pos_ == len_) {
        auto n = read_some(range_, buf_);
        if (!n) return std::unexpected(ZipError::io(std::move(n).error()));
        if (*n == 0) return invalid("the central directory ends early");
        pos_ = 0;
        len_ = *n;
      }
      std::size_t k = std::min(out.size() - done, len_ - pos_);
      std::copy_n(buf_.data() + pos_, k, out.data() + done);
      pos_ += k;
      done += k;
    }
    return {};
  }

 private:
  RangeReader range_;
  std::vector<std::uint8_t> buf_ = std::vector<std::uint8_t>(1 << 16);
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
};

}  // namespace

IoResult<std::size_t> RangeReader::read(std::span<std::uint8_t> buf) {
  if (remaining_ == 0 || buf.empty()) return 0;
  // Another user of the stream may have moved it; when it still stands at pos_, the seek is saved.
  if (stream_->position() != pos_) BROSK_TRY(stream_->seek(pos_));
  auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), remaining_));
  auto n = stream_->read(buf.first(want));
  if (!n) return n;
  // Clearing remaining_ makes the early end lasting, so later calls return 0 without touching the
  // stream.
  if (*n == 0) {
    remaining_ = 0;
    return 0;
  }
  pos_ += *n;
  remaining_ -= *n;
  return n;
}

ZipResult<ZipArchive> ZipArchive::open(SeekReader& stream) {
  ZipArchive archive(stream);
  auto len = stream.length();
  if (!len) return std::unexpected(ZipError::io(std::move(len).error()));
  std::uint64_t length = *len;
  archive.length_ = length;
  if (length < end_size) return invalid("no end of central directory record");
  std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(length, end_size + max_comment));
  std::vector<std::uint8_t> tail(tail_size);
  std::uint64_t tail_start = length - tail_size;
  BROSK_TRY(read_at(stream, tail_start, tail));

  // Kept from the failed candidate nearest the end, and reported only if no other candidate works.
  std::optional<ZipError> first_error;
  int tried = 0;
  // p counts down, so the fitting record closest to the end wins. For a 100-byte file it runs from
  // 78 to 0; the length check above keeps the start value from wrapping.
  for (std::size_t p = tail_size - end_size + 1; p-- > 0 && tried < max_end_candidates;) {
    if (load_le32(tail, p) != end_sig) continue;
    std::size_t comment_len = load_le16(tail, p + 20);
    // A comment that would run past the file marks a chance match, which does not count as tried.
    // Bytes after the comment are tolerated.
    if (comment_len > tail_size - p - end_size) continue;
    ++tried;
    auto rec = std::span<const std::uint8_t>(tail).subspan(p, end_size);
    auto dir = directory_from_end(stream, length, tail_start + p, rec);
    if (!dir) {
      // An I/O error ends the search at once, since it says nothing about whether the candidate is
      // right.
      if (dir.error().kind() == ZipError::Kind::Io) return std::unexpected(std::move(dir).error());
      if (!first_error) first_error = std::move(dir).error();
      continue;
    }
    if (!*dir) continue;
    archive.comment_.assign(tail.begin() + static_cast<std::ptrdiff_t>(p + end_size),
                            tail.begin() + static_cast<std::ptrdiff_t>(p + end_size + comment_len));
    // prefix_ must be set before the headers are parsed, because their offset check and shift use
    // it. From here on an error is final: no earlier candidate is tried.
    archive.prefix_ = (*dir)->prefix;
    BROSK_TRY(archive.read_central_directory((*dir)->offset, (*dir)->size, (*dir)->count));
    return archive;
  }
  if (first_error) return std::unexpected(std::move(*first_error));
  if (tried == 0) return invalid("no end of central directory record");
  return invalid("the central directory is not where the end record places it");
}

ZipResult<void> ZipArchive::read_central_directory(std::uint64_t offset, std::uint64_t size, std::uint64_t count) {
  BufferedRange cd(*stream_, offset, size);
  // count was checked against size / 46 and size against the archive's length; still, the vector grows
  // with the headers actually read, so a huge sparse file cannot reserve memory by its count alone.
  entries_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 16)));
  std::array<std::uint8_t, central_header_size> h{};
  std::vector<std::uint8_t> extra;
  for (std::uint64_t i = 0; i < count; ++i) {
    BROSK_TRY(cd.take(h));
    if (load_le32(h, 0) != central_header_sig) return invalid("a central directory header has a wrong signature");
    ZipEntry e;
    e.version_made_by = load_le16(h, 4);
    e.flags = load_le16(h, 8);
    e.utf8 = (e.flags & zip_flag_utf8) != 0;
    e.method = load_le16(h, 10);
    e.dos_time = load_le16(h, 12);
    e.dos_date = load_le16(h, 14);
    e.crc32 = load_le32(h, 16);
    e.compressed_size = load_le32(h, 20);
    e.uncompressed_size = load_le32(h, 24);
    std::size_t name_len = load_le16(h, 28);
    std::size_t extra_len = load_le16(h, 30);
    std::size_t comment_len = load_le16(h, 32);
    e.external_attributes = load_le32(h, 38);
    e.local_header_offset = load_le32(h, 42);
    // The three lengths come from the header itself, so their sum is checked before any of them
    // sizes a read.
    if (cd.remaining() < name_len + extra_len + comment_len)
      return invalid("a central directory header runs past the directory's end");
    e.name.resize(name_len);
    BROSK_TRY(cd.take(e.name));
    extra.resize(extra_len);
    BROSK_TRY(cd.take(extra));
    // Runs before the offset is checked and shifted below, so that both work on the entry as the
    // extra fields leave it.
    BROSK_TRY(apply_extra_fields(e, extra));
    // The buffer is reused to step over the comment, which is not kept; without this read the next
    // header would start at the wrong byte.
    extra.resize(comment_len);
    BROSK_TRY(cd.take(extra));
    // Stored offsets count from the archive's start, so the limit is the length without the
    // prefix. Once this passes, adding prefix_ cannot overflow.
    if (e.local_header_offset > length_ - prefix_) return invalid("an entry's local header lies past the archive's end");
    e.local_header_offset += prefix_;
    entries_.push_back(std::move(e));
  }
  return {};
}

ZipResult<std::uint64_t> ZipArchive::data_offset(std::size_t i) {
  if (i >= entries_.size()) return std::unexpected(ZipError::invalid_archive("no such entry"));
  const ZipEntry& e = entries_[i];
  if (e.local_header_offset > length_ || length_ - e.local_header_offset < local_header_size)
    return invalid("an entry's local header lies past the archive's end");
  std::array<std::uint8_t, local_header_size> h{};
  BROSK_TRY(read_at(*stream_, e.local_header_offset, h));
  if (load_le32(h, 0) != local_header_sig) return invalid("an entry's local header has a wrong signature");
  // The local header's own name and extra lengths are used because they may differ from the
  // central ones. A header at 1000 with an 8-byte name and 20 extra bytes puts the data at 1058.
  std::uint64_t data = e.local_header_offset + local_header_size + load_le16(h, 26) + load_le16(h, 28);
  // compressed_size comes from the central directory; the local header's copy is not looked at.
  if (data > length_ || length_ - data < e.compressed_size) return invalid("an entry's data runs past the archive's end");
  return data;
}

ZipResult<RangeReader> ZipArchive::locate(std::size_t i) {
  auto data = data_offset(i);
  if (!data) return std::unexpected(std::move(data).error());
  return RangeReader(*stream_, *data, entries_[i].compressed_size);
}

ZipResult<std::unique_ptr<Reader>> ZipArchive::open_entry(std::size_t i,
                                                          std::optional<std::span<const std::uint8_t>> password) {
  auto raw = locate(i);
  if (!raw) return std::unexpected(std::move(raw).error());
  // The range is copied to the heap because the decoder takes ownership of its raw reader.
  return open_entry_decoder(entries_[i], std::make_unique<RangeReader>(*raw), password);
}

}  // namespace brosk
