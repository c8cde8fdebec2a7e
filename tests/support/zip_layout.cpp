/*
 * Reads an archive from its end: the end record leads to the ZIP64 record if there is one, then to
 * the central directory, which is walked entry by entry. Each structure is checked for its
 * signature and for fitting in the bytes given before its fields are used, and a failed check
 * gives up the whole result. Local headers are read separately, one at a time, at a position
 * counted from the start of the given span.
 */
#include "support/zip_layout.hpp"

namespace brosk::test {

std::optional<LocalHeader> parse_local_header(std::span<const std::uint8_t> zip, std::uint64_t at) {
  if (at + 30 > zip.size() || load_le32(zip, at) != 0x04034B50) return std::nullopt;
  LocalHeader h;
  h.version = load_le16(zip, at + 4);
  h.flags = load_le16(zip, at + 6);
  h.method = load_le16(zip, at + 8);
  h.time = load_le16(zip, at + 10);
  h.date = load_le16(zip, at + 12);
  h.crc = load_le32(zip, at + 14);
  h.compressed = load_le32(zip, at + 18);
  h.uncompressed = load_le32(zip, at + 22);
  const std::size_t name_len = load_le16(zip, at + 26);
  const std::size_t extra_len = load_le16(zip, at + 28);
  // The fixed 30 bytes were checked above; the two lengths read from them need a check of their
  // own before name and extra are copied.
  if (at + 30 + name_len + extra_len > zip.size()) return std::nullopt;
  h.name.assign(reinterpret_cast<const char*>(zip.data() + at + 30), name_len);
  h.extra.assign(zip.begin() + at + 30 + name_len, zip.begin() + at + 30 + name_len + extra_len);
  h.size = 30 + name_len + extra_len;
  return h;
}

std::optional<ZipLayout> parse_zip_layout(std::span<const std::uint8_t> zip, std::uint64_t base) {
  if (zip.size() < 22) return std::nullopt;
  // The end record is looked for only in the last 22 bytes, its size without a comment.
  const std::size_t eocd = zip.size() - 22;
  if (load_le32(zip, eocd) != 0x06054B50) return std::nullopt;
  ZipLayout layout;
  EndRecords& end = layout.end;
  end.disk_entries = load_le16(zip, eocd + 8);
  end.total_entries = load_le16(zip, eocd + 10);
  end.cd_size32 = load_le32(zip, eocd + 12);
  end.cd_start32 = load_le32(zip, eocd + 16);
  end.count = end.total_entries;
  end.cd_size = end.cd_size32;
  end.cd_start = end.cd_start32;
  // The ZIP64 locator is 20 bytes long and sits directly before the end record.
  if (eocd >= 20 && load_le32(zip, eocd - 20) == 0x07064B50) {
    end.zip64 = true;
    end.zip64_record_offset = load_le64(zip, eocd - 20 + 8);
    // Recorded offsets count from the start of the archive, so base is taken off to index the
    // span. Comparing with base first keeps the unsigned subtraction from wrapping.
    if (end.zip64_record_offset < base || end.zip64_record_offset - base + 56 > zip.size()) return std::nullopt;
    const std::size_t r = end.zip64_record_offset - base;
    // The record's size field leaves out its own first 12 bytes: 56 - 12 = 44, a record with no
    // further data.
    if (load_le32(zip, r) != 0x06064B50 || load_le64(zip, r + 4) != 44) return std::nullopt;
    end.count = load_le64(zip, r + 32);
    end.cd_size = load_le64(zip, r + 40);
    end.cd_start = load_le64(zip, r + 48);
  }
  if (end.cd_start < base || end.cd_start - base + end.cd_size > zip.size()) return std::nullopt;
  // With base 1000 and a directory at archive offset 1500, the walk starts at index 500 of the
  // span.
  std::size_t at = end.cd_start - base;
  for (std::uint64_t i = 0; i < end.count; ++i) {
    if (at + 46 > zip.size() || load_le32(zip, at) != 0x02014B50) return std::nullopt;
    CentralEntry e;
    e.version_made = load_le16(zip, at + 4);
    e.version_needed = load_le16(zip, at + 6);
    e.flags = load_le16(zip, at + 8);
    e.method = load_le16(zip, at + 10);
    e.time = load_le16(zip, at + 12);
    e.date = load_le16(zip, at + 14);
    e.crc = load_le32(zip, at + 16);
    e.stored_compressed = load_le32(zip, at + 20);
    e.stored_uncompressed = load_le32(zip, at + 24);
    const std::size_t name_len = load_le16(zip, at + 28);
    const std::size_t extra_len = load_le16(zip, at + 30);
    const std::size_t comment_len = load_le16(zip, at + 32);
    e.external = load_le32(zip, at + 38);
    e.stored_offset = load_le32(zip, at + 42);
    if (at + 46 + name_len + extra_len + comment_len > zip.size()) return std::nullopt;
    e.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), name_len);
    e.extra.assign(zip.begin() + at + 46 + name_len, zip.begin() + at + 46 + name_len + extra_len);
    e.compressed = e.stored_compressed;
    e.uncompressed = e.stored_uncompressed;
    e.offset = e.stored_offset;
    // The ZIP64 field holds, in this order, whichever values are marked.
    std::span<const std::uint8_t> extra(e.extra);
    // Each extra field is a 2-byte id, a 2-byte length and that many bytes. One to three bytes
    // left at the end cannot hold a field header and are ignored.
    for (std::size_t x = 0; x + 4 <= extra.size();) {
      const std::uint16_t id = load_le16(extra, x);
      const std::size_t len = load_le16(extra, x + 2);
      if (x + 4 + len > extra.size()) return std::nullopt;
      if (id == 0x0001) {
        std::size_t v = x + 4;
        // Takes the next 8 bytes only for a marked value. If just the offset is marked, it is the
        // field's first value, at x + 4; a marked value with no bytes left fails the parse.
        auto take = [&](std::uint64_t& field, std::uint32_t stored) {
          if (stored != 0xFFFFFFFF) return true;
          if (v + 8 > x + 4 + len) return false;
          field = load_le64(extra, v);
          v += 8;
          return true;
        };
        if (!take(e.uncompressed, e.stored_uncompressed) || !take(e.compressed, e.stored_compressed) ||
            !take(e.offset, e.stored_offset))
          return std::nullopt;
      }
      x += 4 + len;
    }
    layout.entries.push_back(std::move(e));
    at += 46 + name_len + extra_len + comment_len;
  }
  return layout;
}

}  // namespace brosk::test
