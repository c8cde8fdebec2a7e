#include "unzip_stream/local_entry.hpp"

#include <string_view>

#include "core/bytes.hpp"
#include "core/utf8.hpp"
#include "extract/dos_time.hpp"
#include "extract/oem_text.hpp"
#include "platform/local_time.hpp"

namespace brosk {
namespace {

constexpr std::uint32_t zip32_marker = 0xFFFFFFFF;
constexpr std::uint16_t zip64_extra_id = 1;
constexpr std::size_t local_fixed_size = 26;  // from the version needed to the extra length

}  // namespace

std::optional<std::uint64_t> dos_modified_time(std::uint16_t date, std::uint16_t time) {
  SystemTime t = dos_date_time(date, time);
  // A second field of 30 is a leap second to some writers; it is kept within the minute.
  if (t.second == 60) t.second = 58;
  return local_systemtime_to_utc(t);
}

void apply_local_extra(std::span<const std::uint8_t> extra, LocalEntry& entry) {
  // The header's 32-bit fields, before any record replaces them.
  const bool uncompressed_in_record = entry.uncompressed_size == zip32_marker;
  const bool compressed_in_record = entry.compressed_size == zip32_marker;
  while (extra.size() >= 4) {
    const std::uint16_t id = load_le16(extra, 0);
    const std::size_t size = std::min<std::size_t>(load_le16(extra, 2), extra.size() - 4);
    const auto data = extra.subspan(4, size);
    if (id == zip64_extra_id) {
      entry.zip64 = true;
      std::size_t at = 0;
      if (uncompressed_in_record && data.size() >= 8) {
        entry.uncompressed_size = load_le64(data, 0);
        at = 8;
      }
      if (compressed_in_record && data.size() >= at + 8) entry.compressed_size = load_le64(data, at);
    }
    extra = extra.subspan(4 + size);
  }
}

std::expected<LocalEntry, ArchiveError> read_local_header(StreamInput& input, DosTimeCache* times) {
  LocalEntry entry;
  auto fixed = input.take(local_fixed_size);
  if (!fixed) return std::unexpected(std::move(fixed).error());
  // Offsets after the signature: version needed 0 (not used), flags 2, method 4, time 6, date 8,
  // CRC-32 10, compressed size 14, uncompressed size 18, name length 22, extra length 24.
  entry.flags = load_le16(*fixed, 2);
  entry.method = load_le16(*fixed, 4);
  const std::uint16_t dos_time = load_le16(*fixed, 6);
  const std::uint16_t dos_date = load_le16(*fixed, 8);
  entry.crc32 = load_le32(*fixed, 10);
  entry.compressed_size = load_le32(*fixed, 14);
  entry.uncompressed_size = load_le32(*fixed, 18);
  const std::size_t name_length = load_le16(*fixed, 22);
  const std::size_t extra_length = load_le16(*fixed, 24);

  auto name = input.take(name_length);
  if (!name) return std::unexpected(std::move(name).error());
  const std::string_view raw(reinterpret_cast<const char*>(name->data()), name->size());
  entry.name = is_valid_utf8(raw) ? std::string(raw) : oem_to_string(raw);

  auto extra = input.take(extra_length);
  if (!extra) return std::unexpected(std::move(extra).error());
  apply_local_extra(*extra, entry);

  // The UTC time of an NTFS or extended timestamp record, as the reader of seekable archives takes it;
  // else the creator's local DOS time.
  entry.modified = extra_field_modified_time(*extra);
  if (!entry.modified)
    entry.modified = times ? times->local_time(dos_date, dos_time) : dos_modified_time(dos_date, dos_time);
  return entry;
}

}  // namespace brosk
