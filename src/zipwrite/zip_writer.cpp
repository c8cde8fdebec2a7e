/*
 * Builds a ZIP archive in one forward pass: headers are assembled in memory and sent through one
 * write function, whose byte count supplies the archive's offsets. Each entry leaves a record, and
 * the central directory is generated later from these records alone, so a record must agree with
 * what was written for its entry. A file entry is opened, fed with data and finished, and a state
 * variable rejects calls made out of that order. For an encrypted entry the salt and verification
 * bytes precede the data, and the authentication code follows it.
 */
#include "zipwrite/zip_writer.hpp"

#include <algorithm>

#include "core/bytes.hpp"
#include "locales/localized.hpp"
#include "zipwrite/dos_time.hpp"

namespace brosk {

namespace {

constexpr std::uint32_t local_header_signature = 0x04034B50;
constexpr std::uint32_t descriptor_signature = 0x08074B50;
constexpr std::uint32_t central_header_signature = 0x02014B50;
constexpr std::uint32_t zip64_end_signature = 0x06064B50;
constexpr std::uint32_t zip64_locator_signature = 0x07064B50;
constexpr std::uint32_t end_signature = 0x06054B50;

constexpr std::uint16_t flag_encrypted = 0x0001;
constexpr std::uint16_t flag_descriptor = 0x0008;
constexpr std::uint16_t flag_utf8 = 0x0800;
// Stands in the headers of an encrypted entry in place of its real compression method, which moves
// to the AES extra field.
constexpr std::uint16_t method_aes = 99;
constexpr std::uint16_t version_plain = 20;
constexpr std::uint16_t version_zip64 = 45;
constexpr std::uint16_t version_aes = 51;
constexpr std::size_t max_name_bytes = 0xFFFF;

// Little-endian fields appended to one header buffer.
class HeaderBytes {
 public:
  explicit HeaderBytes(std::size_t reserve) { bytes_.reserve(reserve); }
  HeaderBytes& u8(std::uint64_t v) { return put(v, 1); }
  HeaderBytes& u16(std::uint64_t v) { return put(v, 2); }
  HeaderBytes& u32(std::uint64_t v) { return put(v, 4); }
  HeaderBytes& u64(std::uint64_t v) { return put(v, 8); }
  HeaderBytes& raw(std::span<const std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  HeaderBytes& raw(std::string_view s) { return raw({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }
  std::span<const std::uint8_t> span() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  // Does no range check of its own, so callers must check a value or replace it with a mark before
  // it gets here.
  HeaderBytes& put(std::uint64_t v, std::size_t n) {
    append_le(bytes_, v, n);
    return *this;
  }
  std::vector<std::uint8_t> bytes_;
};

std::unexpected<IoError> writer_error(const char* text) { return io_fail(IoErrorKind::InvalidData, text); }
std::unexpected<IoError> entry_still_open() { return writer_error("попередній запис ZIP не завершено"); }
std::unexpected<IoError> no_open_entry() { return writer_error("немає відкритого запису ZIP"); }

// A longer name does not fit the header's 16-bit length field; cutting it would corrupt the archive.
IoResult<void> check_name_length(std::string_view name) {
  // 65535 itself passes, being the largest value that the 16-bit field can hold.
  if (name.size() <= max_name_bytes) return {};
  return io_fail(IoErrorKind::InvalidInput,
                 localized("назва запису ZIP довша за 65535 байтів", "a ZIP entry name is longer than 65535 bytes"));
}

// The cast matters where char is signed: bytes from 0x80 up would be negative there and the
// comparison would never be true.
bool has_non_ascii(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The all-ones mark tells a reader to take the value from the ZIP64 extra field. It depends on
// `moved`, not on the size of v: a moved 5 is also written as 0xFFFFFFFF.
std::uint64_t low32_or_mark(std::uint64_t v, bool moved) { return moved ? 0xFFFFFFFF : (v & 0xFFFFFFFF); }

}  // namespace

ZipWriter::ZipWriter(Writer& sink, std::optional<std::span<const std::uint8_t>> password, SaltSource salts)
    : sink_(sink), salts_(std::move(salts)) {
  // Only the presence of a password counts, so an empty but present one still turns encryption on.
  if (password) password_.emplace(*password);
}

// All output must pass through here, because entry offsets and the start and size of the central
// directory are read from this counter.
IoResult<void> ZipWriter::write(std::span<const std::uint8_t> bytes) {
  BROSK_TRY(write_all(sink_, bytes));
  bytes_written_ += bytes.size();
  return {};
}

IoResult<void> ZipWriter::write_local_header(const EntryRecord& record, std::uint16_t version,
                                             std::span<const std::uint8_t> extra) {
  // The fixed part of a local header is 30 bytes. For an entry with a data descriptor the CRC is 0
  // here, and the sizes are 0 or, with ZIP64, marks.
  HeaderBytes h(30 + record.name.size() + extra.size());
  h.u32(local_header_signature)
      .u16(record.aes ? version_aes : version)
      .u16(record.flags)
      .u16(record.method)
      .u16(record.dos_time)
      .u16(record.dos_date)
      .u32(record.crc)
      .u32(low32_or_mark(record.compressed, record.zip64))
      .u32(low32_or_mark(record.uncompressed, record.zip64))
      .u16(record.name.size())
      .u16(extra.size())
      .raw(record.name)
      .raw(extra);
  return write(h.span());
}

// Every check comes before the first byte is written, and the record and state change only after
// the header has gone out, so a failure here leaves no open entry.
IoResult<void> ZipWriter::open_entry(const EntryOptions& options, std::optional<KnownSizes> known, bool aes) {
  if (state_ != EntryState::None) return entry_still_open();
  BROSK_TRY(check_name_length(options.name));
  // The recorded size covers everything between the header and the descriptor: 100 data bytes
  // become 128 when encrypted. AE-2 entries carry a zero CRC and rely on the authentication code
  // instead.
  const std::uint64_t compressed = known ? known->compressed + (aes ? aes_entry_overhead : 0) : 0;
  const std::uint64_t uncompressed = known ? known->uncompressed : 0;
  const std::uint32_t crc = aes || !known ? 0 : known->crc;
  // 0xFFFFFFFE still fits without ZIP64; 0xFFFFFFFF does not, because that value is the mark.
  if (!options.zip64 && (compressed > zip32_limit || uncompressed > zip32_limit))
    return writer_error("файл завеликий для запису без ZIP64");

  EntryRecord record;
  record.name = std::string(options.name);
  record.compressed = compressed;
  record.uncompressed = uncompressed;
  record.crc = crc;
  // Must be taken before the header is written, while the counter still stands at the header's
  // first byte.
  record.local_header_offset = bytes_written_;
  record.aes = aes;
  record.flags = static_cast<std::uint16_t>((has_non_ascii(options.name) ? flag_utf8 : 0) |
                                            (known ? 0 : flag_descriptor) | (aes ? flag_encrypted : 0));
  record.method = aes ? method_aes : options.method;
  record.dos_time = options.dos_time;
  record.dos_date = options.dos_date;
  record.zip64 = options.zip64;

  HeaderBytes extra(27);
  // The ZIP64 field holds the uncompressed size first, the reverse of the header's order. Its
  // length of 16 covers the two 8-byte values.
  if (options.zip64) extra.u16(0x0001).u16(16).u64(uncompressed).u64(compressed);
  if (aes) {
    HeaderBytes field(11);
    // The length 7 counts the format version (2 bytes), "AE" (2), the key strength (1, where 3
    // means AES-256) and the real method (2). With the 4 bytes of id and length that makes 11.
    field.u16(0x9901).u16(7).u16(2).raw("AE").u8(3).u16(options.method);
    record.aes_extra.assign(field.span().begin(), field.span().end());
    extra.raw(record.aes_extra);
  }
  BROSK_TRY(write_local_header(record, options.zip64 ? version_zip64 : version_plain, extra.span()));

  entries_.push_back(std::move(record));
  current_ = entries_.size() - 1;
  state_ = known ? EntryState::KnownSizes : EntryState::DataDescriptor;
  // The new entry begins without cipher state, so a set-up that fails later shows up as an empty
  // aes_ in finish_entry.
  aes_.reset();
  return {};
}

IoResult<void> ZipWriter::write_aes_preamble(const Salt16& salt, AesEntryWriter keys) {
  BROSK_TRY(write(salt));
  BROSK_TRY(write(keys.verification()));
  // Stored only after both writes succeed, and only then can data be encrypted with these keys.
  aes_.emplace(std::move(keys));
  return {};
}

IoResult<void> ZipWriter::start_entry(const EntryOptions& options, std::optional<KnownSizes> known) {
  const bool aes = password_.has_value();
  BROSK_TRY(open_entry(options, known, aes));
  if (!aes) return {};
  auto salt = salts_();
  if (!salt) return std::unexpected(std::move(salt).error());
  auto keys = winzip_aes_keys(password_->span(), *salt);
  if (!keys) return std::unexpected(std::move(keys).error());
  return write_aes_preamble(*salt, std::move(*keys));
}

IoResult<void> ZipWriter::start_entry(const EntryOptions& options, std::optional<KnownSizes> known,
                                      PreparedAesKeys prepared) {
  // Passes true whatever password_ holds, since the prepared keys alone are enough to encrypt.
  BROSK_TRY(open_entry(options, known, true));
  return write_aes_preamble(prepared.salt, std::move(prepared.keys));
}

IoResult<void> ZipWriter::write_entry_data(std::span<const std::uint8_t> bytes) {
  if (state_ == EntryState::None) return no_open_entry();
  if (!aes_) return write(bytes);
  // Encryption works in place and the caller's bytes are const, so they are copied first. The
  // member buffer keeps its capacity from one call to the next.
  scratch_.assign(bytes.begin(), bytes.end());
  aes_entry_encrypt(*aes_, scratch_);
  return write(scratch_);
}

IoResult<void> ZipWriter::finish_entry(EntryTotals totals) {
  const EntryState state = std::exchange(state_, EntryState::None);
  if (state == EntryState::None) return no_open_entry();
  EntryRecord& record = entries_[current_];
  if (record.aes) {
    // An entry whose AES set-up failed has no state; the driver abandons the archive before this.
    if (!aes_) return no_open_entry();
    // The code covers all the ciphertext, so it can be made only now, and it must precede any
    // descriptor.
    const AesAuthCode code = aes_entry_finish(std::move(*aes_));
    aes_.reset();
    BROSK_TRY(write(code));
    // Brings the caller's totals into the form the record uses: a zero CRC, and 100 data bytes
    // counted as 128. Without this the comparison at the end would fail for every encrypted entry
    // of known size.
    totals.crc = 0;
    totals.compressed += aes_entry_overhead;
  }
  if (state == EntryState::DataDescriptor) {
    if (!record.zip64 && (totals.compressed > zip32_limit || totals.uncompressed > zip32_limit))
      return writer_error("файл збільшився під час архівації понад 4 ГіБ");
    // The width of the sizes follows the record's ZIP64 flag, not their values, because the local
    // header has already announced it: 24 bytes with ZIP64, 16 without.
    HeaderBytes d(24);
    d.u32(descriptor_signature).u32(totals.crc);
    if (record.zip64)
      d.u64(totals.compressed).u64(totals.uncompressed);
    else
      d.u32(totals.compressed).u32(totals.uncompressed);
    BROSK_TRY(write(d.span()));
    // The record held zeros until now; the central directory needs the real values.
    record.crc = totals.crc;
    record.compressed = totals.compressed;
    record.uncompressed = totals.uncompressed;
    return {};
  }
  if (record.crc != totals.crc || record.compressed != totals.compressed || record.uncompressed != totals.uncompressed)
    return writer_error("розміри запису ZIP не збігаються із заголовком");
  return {};
}

// `next` moves on after each input that is dealt with, so after an error it points at the folder
// that failed and the folders before it are not written twice.
IoResult<void> ZipWriter::write_directory_entries(std::span<const InputEntry> inputs, std::size_t& next,
                                                  std::size_t end) {
  for (std::size_t i = next; i < end; ++i) {
    const InputEntry& input = inputs[i];
    if (!input.is_folder) {
      next = i + 1;
      continue;
    }
    const DosDateTime when = dos_date_time(input.modified);
    // Tested only once a folder is due, so a range holding nothing but files passes even while an
    // entry is open.
    if (state_ != EntryState::None) return entry_still_open();
    // "a", "a/" and "a//" all become "a/". The length is checked after the slash is added, since
    // that byte counts too.
    std::string_view trimmed = input.name;
    while (trimmed.ends_with('/')) trimmed.remove_suffix(1);
    EntryRecord record;
    record.name = std::string(trimmed) + "/";
    BROSK_TRY(check_name_length(record.name));
    record.flags = has_non_ascii(record.name) ? flag_utf8 : 0;
    // The MS-DOS directory attribute.
    record.external_attributes = 0x10;
    record.dos_time = when.time;
    record.dos_date = when.date;
    record.local_header_offset = bytes_written_;
    BROSK_TRY(write_local_header(record, version_plain, {}));
    entries_.push_back(std::move(record));
    next = i + 1;
  }
  // The maximum keeps `next` from moving backwards when it is already past `end`.
  next = std::max(next, end);
  return {};
}

IoResult<void> ZipWriter::write_central_directory() {
  if (state_ != EntryState::None) return entry_still_open();
  const std::uint64_t cd_start = bytes_written_;
  const std::uint64_t count = entries_.size();
  for (const EntryRecord& record : entries_) {
    // Each value moves on its own, but a ZIP64 entry always moves both sizes, even small ones,
    // matching its local header.
    const bool move_uncompressed = record.zip64 || record.uncompressed > zip32_limit;
    const bool move_compressed = record.zip64 || record.compressed > zip32_limit;
    const bool move_offset = record.local_header_offset > zip32_limit;
    HeaderBytes extra(28 + 11);
    if (move_uncompressed || move_compressed || move_offset) {
      // Only moved values are present, in this fixed order, and a reader matches them to the
      // marked header fields. A ZIP64 entry at a low offset has length 16, one past the 32-bit
      // limit has 24, and a plain entry past it has 8.
      extra.u16(0x0001).u16(8 * (int{move_uncompressed} + int{move_compressed} + int{move_offset}));
      if (move_uncompressed) extra.u64(record.uncompressed);
      if (move_compressed) extra.u64(record.compressed);
      if (move_offset) extra.u64(record.local_header_offset);
    }
    const bool has_zip64 = extra.size() > 0;
    if (record.aes) extra.raw(record.aes_extra);
    const std::uint16_t version = record.aes ? version_aes : has_zip64 ? version_zip64 : version_plain;
    HeaderBytes h(46 + record.name.size() + extra.size());
    h.u32(central_header_signature)
        .u16(version)
        .u16(version)
        .u16(record.flags)
        .u16(record.method)
        .u16(record.dos_time)
        .u16(record.dos_date)
        .u32(record.crc)
        .u32(low32_or_mark(record.compressed, move_compressed))
        .u32(low32_or_mark(record.uncompressed, move_uncompressed))
        .u16(record.name.size())
        .u16(extra.size())
        .u16(0)
        .u16(0)
        .u16(0)
        .u32(record.external_attributes)
        .u32(low32_or_mark(record.local_header_offset, move_offset))
        .raw(record.name)
        .raw(extra.span());
    BROSK_TRY(write(h.span()));
  }
  // Measured before the end records are written, as they are not part of the directory.
  const std::uint64_t cd_size = bytes_written_ - cd_start;
  // A count of exactly 65535 needs ZIP64 too, because 0xFFFF is the mark in the 16-bit field.
  const bool zip64_end = count >= 0xFFFF || cd_size > zip32_limit || cd_start > zip32_limit;
  HeaderBytes end(56 + 20 + 22);
  if (zip64_end) {
    const std::uint64_t zip64_record_offset = bytes_written_;
    // The value 44 is the record's 56 bytes without its first 12, the signature and this length
    // field.
    end.u32(zip64_end_signature)
        .u64(44)
        .u16(version_zip64)
        .u16(version_zip64)
        .u32(0)
        .u32(0)
        .u64(count)
        .u64(count)
        .u64(cd_size)
        .u64(cd_start);
    // The locator gives the position of the ZIP64 record, saved above before anything was added to
    // the buffer, and a total of one disk.
    end.u32(zip64_locator_signature).u32(0).u64(zip64_record_offset).u32(1);
  }
  // With the ZIP64 records every field of the end record takes its maximum, whichever one overflowed:
  // a reader then takes all four from the ZIP64 record instead of mixing the two.
  end.u32(end_signature)
      .u16(0)
      .u16(0)
      .u16(zip64_end ? 0xFFFF : count)
      .u16(zip64_end ? 0xFFFF : count)
      .u32(zip64_end ? 0xFFFFFFFF : cd_size)
      .u32(zip64_end ? 0xFFFFFFFF : cd_start)
      .u16(0);
  return write(end.span());
}

}  // namespace brosk
