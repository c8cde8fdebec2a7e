/*
 * Walks an archive header by header and decodes entry data on request. ArjReader keeps the offset
 * of the next header, and from it finds both where to seek and where the current entry's data
 * start. EntryData picks a decoder by method, or copies stored bytes, and checks size and CRC-32
 * when the data end. Both work on the same archive stream, so an entry must be read before next()
 * or skip() moves the position.
 */
#include "formats/arj/arj_reader.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include "core/file_time.hpp"
#include "core/utf8.hpp"
#include "extract/dos_time.hpp"

namespace brosk::arj {

namespace {

constexpr std::uint8_t method_stored = 0;
constexpr std::uint8_t method_fastest = 4;

// Methods 1 to 3 share one decoder: a 26,624-byte dictionary and 17 distance codes.
constexpr LzhBlockFormat block_format{17, 5, 0};

std::unexpected<IoError> invalid(const char* text) { return io_fail(IoErrorKind::InvalidData, text); }

// Data that decode to less than the header says: the sizes differ.
template <class Decoder>
IoResult<std::size_t> decode(Decoder& decoder, std::span<std::uint8_t> buf) {
  auto n = decoder.read(buf);
  // Only an error caused by the packed data running out gets the size text; other damage and
  // stream errors keep their own.
  if (!n && decoder.exhausted() && n.error().kind() == IoErrorKind::InvalidData)
    return invalid("Decompressed size does not match the original size");
  return n;
}

}  // namespace

std::string method_name(std::uint8_t method) {
  switch (method) {
    case 8: return "8 (no data, no CRC)";
    case 9: return "9 (no data)";
    default: return fmt::format("{} (unknown)", method);
  }
}

std::string entry_name(const ArjHeader& header) {
  std::string out;
  out.reserve(header.name.size());
  for (const char c : header.name) {
    // Where char is signed, a byte such as 0xE9 would otherwise become a negative number instead
    // of character 0xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      out += '/';
    } else {
      append_utf8(out, byte);
    }
  }
  return out;
}

std::optional<std::uint64_t> modified_time(const ArjHeader& header) {
  const std::uint32_t v = header.modified;
  // The Unix versions of the archiver store the time as it is, in seconds since 1970 UTC.
  if (header.host_os == host_unix) return file_time_from_unix(v);
  // The upper half is the date and the lower half the time: 0x58215000 is passed as 0x5821 and
  // 0x5000.
  return dos_local_time(static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v & 0xFFFF));
}

EntryData::EntryData(Reader& archive, const ArjHeader& header)
    : archive_(archive),
      expected_size_(header.unpacked_size),
      expected_crc_(header.crc32),
      packed_left_(header.packed_size) {
  // Every method other than stored and fastest gets the block decoder here, so open_data() has to
  // refuse the methods above 4 first. For a stored entry the variant stays empty, which
  // read_decoded() takes as a plain copy.
  if (header.method == method_fastest) {
    decoder_.emplace<FastestDecoder>(archive, header.packed_size, header.unpacked_size);
  } else if (header.method != method_stored) {
    decoder_.emplace<LzhBlockDecoder>(archive, header.packed_size, header.unpacked_size, block_format);
  }
}

IoResult<void> EntryData::check_end() const {
  if (produced_ != expected_size_) return invalid("Decompressed size does not match the original size");
  if (crc_ != expected_crc_) return invalid("CRC32 mismatch");
  return {};
}

IoResult<std::size_t> EntryData::read_decoded(std::span<std::uint8_t> buf) {
  if (auto* d = std::get_if<LzhBlockDecoder>(&decoder_)) return decode(*d, buf);
  if (auto* d = std::get_if<FastestDecoder>(&decoder_)) return decode(*d, buf);
  if (packed_left_ == 0) return 0;
  // Capped at what is left of the entry, or the read would run on into the next header.
  buf = buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), packed_left_)));
  auto n = archive_.read(buf);
  // Zero bytes while some are still due means the archive was cut short; passed on as it is, it
  // would look like the normal end of the entry.
  if (n && *n == 0) return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
  if (n) packed_left_ -= *n;
  return n;
}

IoResult<std::size_t> EntryData::read(std::span<std::uint8_t> buf) {
  // An empty buffer must return before the decoding, because a result of zero bytes is taken below
  // as the end of the data and would start the final check too early.
  if (buf.empty()) return 0;
  auto n = read_decoded(buf);
  // The checks run on the read that finds no more data, after the entry's bytes have been handed
  // out. A caller must therefore read until it gets zero before it relies on them: 1000 bytes may
  // come as 600 and 400, and a CRC mismatch shows only on the third call.
  if (n && *n == 0) {
    if (auto end = check_end(); !end) n = std::unexpected(std::move(end).error());
  }
  if (!n) {
    failed_ = true;
    return n;
  }
  crc_ = static_cast<std::uint32_t>(crc32(crc_, buf.data(), static_cast<uInt>(*n)));
  produced_ += *n;
  return n;
}

IoResult<ArjReader> ArjReader::open(SeekReader& archive) {
  auto main = read_header(archive);
  if (!main) return std::unexpected(std::move(main).error());
  if (!*main) return io_fail(IoErrorKind::InvalidData, "Archive ends without any headers");
  ArjReader reader(archive);
  // The first local header follows the main header directly, so the first next() has nothing to
  // seek over.
  reader.next_header_ = archive.position();
  return reader;
}

IoResult<void> ArjReader::skip() {
  // Does nothing when the data were read to their end, and a repeated call is harmless.
  if (archive_.position() != next_header_) BROSK_TRY(archive_.seek(next_header_));
  return {};
}

IoResult<std::optional<ArjHeader>> ArjReader::next() {
  // Cleared first, so that after an error or the end marker open_data() reports no current entry
  // instead of opening the previous one.
  current_.reset();
  BROSK_TRY(skip());
  auto header = read_header(archive_);
  if (!header) return std::unexpected(std::move(header).error());
  if (!*header) return std::optional<ArjHeader>{};
  const std::uint64_t data_start = archive_.position();
  // The size is compared with the room left, which cannot wrap once data_start is known to lie
  // within the archive: with a length of 1000 and data at 900, a packed size of 150 exceeds the
  // 100 left and is refused.
  auto length = archive_.length();
  if (!length) return std::unexpected(std::move(length).error());
  // What a header claims is checked against what the archive holds before anything is read for it.
  if (data_start > *length || (*header)->packed_size > *length - data_start)
    return io_fail(IoErrorKind::UnexpectedEof, "failed to fill whole buffer");
  // Moves on only for an accepted header; after the end marker it stays, so another call to next()
  // reads the marker again.
  next_header_ = data_start + (*header)->packed_size;
  current_ = **header;
  return header;
}

IoResult<std::unique_ptr<EntryData>> ArjReader::open_data() {
  if (!current_) return io_fail(IoErrorKind::InvalidInput, "no current entry");
  const ArjHeader& h = *current_;
  if (h.flags & (flag_volume | flag_ext_file))
    return io_fail(IoErrorKind::Unsupported, "Entries split across volumes are not supported");
  if (h.method > method_fastest)
    return io_fail(IoErrorKind::Unsupported, "Unsupported compression method " + method_name(h.method));
  // Stored data are copied byte for byte, so unequal sizes can be refused before anything is read.
  if (h.method == method_stored && h.packed_size != h.unpacked_size)
    return invalid("Decompressed size does not match the original size");
  // The data start is derived backwards: a next header at 980 and a packed size of 80 give 900.
  // The seek lets the entry be opened again from its beginning after a partial read.
  if (archive_.position() != next_header_ - h.packed_size) BROSK_TRY(archive_.seek(next_header_ - h.packed_size));
  return std::make_unique<EntryData>(archive_, h);
}

}  // namespace brosk::arj
