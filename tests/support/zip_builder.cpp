/*
 * Makes ZIP archives in memory from entries whose fields are written as given, so a test can put a
 * wrong value into an otherwise regular archive. The entry helpers fill in the real checksum and
 * size; the builder then appends local headers with data, the central directory and the end record
 * to one growing vector, whose size at each point is the offset to record. Sizes and offsets are
 * stored in 32 bits, so an archive has to stay below 4 GiB.
 */
#include "support/zip_builder.hpp"

#include <zlib.h>

#include "core/bytes.hpp"

namespace brosk::test {

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) { append_le(out, v, 2); }
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) { append_le(out, v, 4); }
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) { append_le(out, v, 8); }

std::uint32_t crc32_of(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

ZipTestEntry stored_entry(std::string name, std::vector<std::uint8_t> data) {
  ZipTestEntry e;
  e.name = std::move(name);
  e.crc32 = crc32_of(data);
  e.uncompressed_size = data.size();
  // The move comes last because the checksum and the size are read from data before it is given
  // away.
  e.data = std::move(data);
  return e;
}

ZipTestEntry deflated_entry(std::string name, const std::vector<std::uint8_t>& data, int level) {
  ZipTestEntry e;
  e.name = std::move(name);
  e.method = 8;
  e.crc32 = crc32_of(data);
  e.uncompressed_size = data.size();
  z_stream z{};
  // Window bits of -15 make zlib write a bare DEFLATE stream without its own header and trailer,
  // which is the form method 8 has in a ZIP.
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so the single deflate call with Z_FINISH can end the
  // stream; total_out then gives the length to keep.
  e.data.resize(deflateBound(&z, data.size()) + 16);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = e.data.data();
  z.avail_out = static_cast<uInt>(e.data.size());
  deflate(&z, Z_FINISH);
  e.data.resize(z.total_out);
  deflateEnd(&z);
  return e;
}

std::vector<std::uint8_t> build_zip(const std::vector<ZipTestEntry>& entries, const std::string& comment) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint32_t> offsets;
  for (const ZipTestEntry& e : entries) {
    // Recorded even for an entry that writes no local header, so that offsets and entries share
    // the same index.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    if (e.shares_data_of) continue;
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, e.crc32);
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put32(out, static_cast<std::uint32_t>(e.uncompressed_size));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(e.local_extra.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.local_extra.begin(), e.local_extra.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  const auto cd_offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipTestEntry& e = entries[i];
    // When entry 1 shares entry 0, its record keeps its own name, time, date and extra but takes
    // flags, method, CRC-32, sizes and offset from entry 0. The index has to name an entry that
    // writes its own local header.
    const ZipTestEntry& d = e.shares_data_of ? entries[*e.shares_data_of] : e;
    put32(out, 0x02014b50);
    put16(out, 0x031e);  // made by Unix, version 3.0
    put16(out, 20);
    put16(out, d.flags);
    put16(out, d.method);
    put16(out, e.dos_time);
    put16(out, e.dos_date);
    put32(out, d.crc32);
    put32(out, static_cast<std::uint32_t>(d.data.size()));
    put32(out, static_cast<std::uint32_t>(d.uncompressed_size));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(e.central_extra.size()));
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out, e.shares_data_of ? offsets[*e.shares_data_of] : offsets[i]);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.central_extra.begin(), e.central_extra.end());
  }
  const auto cd_size = static_cast<std::uint32_t>(out.size()) - cd_offset;
  // More entries than the end record's 16-bit counts hold: the ZIP64 end record and its locator carry them.
  const bool zip64 = entries.size() > 0xFFFF;
  if (zip64) {
    // Taken before the record is appended, since the locator after it must point at the record's
    // first byte.
    const std::uint64_t record_offset = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);  // size of the rest of the record
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, entries.size());
    put64(out, entries.size());
    put64(out, cd_size);
    put64(out, cd_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record_offset);
    put32(out, 1);
  }
  // 0xFFFF in both 16-bit counts tells a reader to take the count from the ZIP64 record.
  const auto count = static_cast<std::uint16_t>(zip64 ? 0xFFFF : entries.size());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, cd_size);
  put32(out, cd_offset);
  put16(out, static_cast<std::uint16_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

std::vector<std::uint8_t> zip_with_damaged_second_entry(const std::vector<std::uint8_t>& data) {
  ZipTestEntry bad = deflated_entry("z.txt", data);
  // Flips the lowest bit only. Both headers copy this value, so they agree with each other and
  // only a check of the inflated data shows the damage.
  bad.crc32 ^= 1;
  return build_zip({deflated_entry("a.txt", data), bad});
}

}  // namespace brosk::test
