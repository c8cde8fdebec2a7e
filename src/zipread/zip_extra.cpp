#include <algorithm>

#include "core/bytes.hpp"
#include "core/file_time.hpp"
#include "core/result.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {

namespace {

constexpr std::uint16_t zip64_extra_id = 0x0001;
constexpr std::uint16_t aes_extra_id = 0x9901;
constexpr std::uint16_t ntfs_extra_id = 0x000A;
constexpr std::uint16_t timestamp_extra_id = 0x5455;
constexpr std::uint32_t saturated32 = 0xFFFFFFFF;

ZipResult<void> apply_zip64(ZipEntry& entry, std::span<const std::uint8_t> data) {
  std::size_t at = 0;
  auto take = [&](std::uint64_t& field) -> ZipResult<void> {
    if (data.size() - at < 8) return std::unexpected(ZipError::invalid_archive("ZIP64 extra field is too short"));
    field = load_le64(data, at);
    at += 8;
    return {};
  };
  if (entry.uncompressed_size == saturated32) BROSK_TRY(take(entry.uncompressed_size));
  if (entry.compressed_size == saturated32) BROSK_TRY(take(entry.compressed_size));
  if (entry.local_header_offset == saturated32) BROSK_TRY(take(entry.local_header_offset));
  return {};
}

ZipResult<void> apply_aes(ZipEntry& entry, std::span<const std::uint8_t> data) {
  if (data.size() < 7) return std::unexpected(ZipError::invalid_archive("WinZip AES extra field is too short"));
  ZipAesInfo info;
  info.vendor_version = load_le16(data, 0);
  info.strength = data[4];
  info.method = load_le16(data, 5);
  entry.aes = info;
  return {};
}

// Reserved 4 bytes, then tagged attributes; tag 1 holds the modification, access and creation times.
std::optional<std::uint64_t> ntfs_modified(std::span<const std::uint8_t> data) {
  std::size_t at = 4;
  while (data.size() >= at + 4) {
    const std::uint16_t tag = load_le16(data, at);
    const std::size_t size = load_le16(data, at + 2);
    at += 4;
    if (size > data.size() - at) return std::nullopt;
    if (tag == 1 && size >= 8) {
      const std::uint64_t ticks = load_le64(data, at);
      return ticks != 0 ? std::optional<std::uint64_t>(ticks) : std::nullopt;
    }
    at += size;
  }
  return std::nullopt;
}

// A flags byte, then the times its bits announce, the modification time (bit 0) first, as signed Unix
// seconds. The central directory's copy holds at most that one time.
std::optional<std::uint64_t> timestamp_modified(std::span<const std::uint8_t> data) {
  if (data.size() < 5 || (data[0] & 1) == 0) return std::nullopt;
  return file_time_from_unix(static_cast<std::int32_t>(load_le32(data, 1)));
}

// Calls visit(id, data) for each record of an extra field; a record that claims more than is left is cut
// to what is there, as writers that pad do.
template <typename Visit>
ZipResult<void> for_each_record(std::span<const std::uint8_t> extra, Visit&& visit) {
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::uint16_t id = load_le16(extra, at);
    const std::size_t size = std::min<std::size_t>(load_le16(extra, at + 2), extra.size() - at - 4);
    at += 4;
    BROSK_TRY(visit(id, extra.subspan(at, size)));
    at += size;
  }
  return {};
}

}  // namespace

std::optional<std::uint64_t> extra_field_modified_time(std::span<const std::uint8_t> extra) {
  std::optional<std::uint64_t> ntfs_time;
  std::optional<std::uint64_t> unix_time;
  (void)for_each_record(extra, [&](std::uint16_t id, std::span<const std::uint8_t> data) -> ZipResult<void> {
    if (id == ntfs_extra_id && !ntfs_time) {
      ntfs_time = ntfs_modified(data);
    } else if (id == timestamp_extra_id && !unix_time) {
      unix_time = timestamp_modified(data);
    }
    return {};
  });
  return ntfs_time ? ntfs_time : unix_time;
}

ZipResult<void> apply_extra_fields(ZipEntry& entry, std::span<const std::uint8_t> extra) {
  bool zip64_seen = false;
  BROSK_TRY(for_each_record(extra, [&](std::uint16_t id, std::span<const std::uint8_t> data) -> ZipResult<void> {
    if (id == zip64_extra_id && !zip64_seen) {
      zip64_seen = true;
      return apply_zip64(entry, data);
    }
    if (id == aes_extra_id) return apply_aes(entry, data);
    return {};
  }));
  if (auto modified = extra_field_modified_time(extra)) entry.utc_modified = modified;
  return {};
}

}  // namespace brosk
