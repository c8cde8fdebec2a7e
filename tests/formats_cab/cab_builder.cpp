/*
 * Builds a cabinet in memory from front to back: fixed header, folder table, file entries, then
 * data blocks. Offsets and counts not yet known are written as zero and filled in later at fixed
 * positions, so adding or moving a header field means changing those positions too. The files of a
 * folder are joined into one stream, which is cut into 32 KiB blocks and either deflated or left
 * as it is. Values are not checked, so tests can ask for impossible dates or damaged data.
 */
#include "formats_cab/cab_builder.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "core/bytes.hpp"
#include "support/zip_builder.hpp"

namespace brosk::test {

namespace {

// One MSZIP block: "CK" and a raw DEFLATE stream of the block alone.
std::vector<std::uint8_t> mszip_block(std::string_view chunk) {
  // Negative window bits give raw DEFLATE without zlib's header and trailer, as MSZIP needs; 15 is
  // a 32 KiB window, the size of a full block.
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  // deflateBound covers the worst case, so a single Z_FINISH call can complete the stream.
  std::vector<std::uint8_t> out(2 + deflateBound(&z, static_cast<uLong>(chunk.size())));
  out[0] = 'C';
  out[1] = 'K';
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
  z.avail_in = static_cast<uInt>(chunk.size());
  z.next_out = out.data() + 2;
  z.avail_out = static_cast<uInt>(out.size() - 2);
  deflate(&z, Z_FINISH);
  out.resize(2 + z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::uint16_t dos_date(int year, int month, int day) {
  // 2021-06-01 gives 41 << 9 | 6 << 5 | 1 = 21185. Month 0 is encoded without complaint.
  return static_cast<std::uint16_t>((year - 1980) << 9 | month << 5 | day);
}
std::uint16_t dos_time(int hour, int minute, int second) {
  return static_cast<std::uint16_t>(hour << 11 | minute << 5 | second / 2);
}

std::vector<std::uint8_t> build_cab(const std::vector<CabFixtureFolder>& folders, CabLayout* layout) {
  std::size_t file_count = 0;
  for (const auto& f : folders) file_count += f.files.size();
  std::vector<std::uint8_t> out{'M', 'S', 'C', 'F'};
  put32(out, 0);
  put32(out, 0);  // total size, set below
  put32(out, 0);
  put32(out, 0);  // file table, set below
  put32(out, 0);
  out.push_back(3);
  out.push_back(1);
  put16(out, static_cast<std::uint32_t>(folders.size()));
  put16(out, static_cast<std::uint32_t>(file_count));
  put16(out, 0);  // flags
  put16(out, 0x1234);
  put16(out, 0);
  const std::size_t folder_table = out.size();
  for (std::size_t i = 0; i < folders.size(); ++i) {
    put32(out, 0);  // data offset, set below
    put16(out, 0);  // block count, set below
    put16(out, folders[i].type);
  }
  // The file entries start right after the folder table: at 36 + 8 = 44 with one folder.
  store_le32(out.data() + 16, static_cast<std::uint32_t>(out.size()));
  if (layout != nullptr) layout->file_table = out.size();
  for (std::size_t fi = 0; fi < folders.size(); ++fi) {
    std::uint32_t offset = 0;
    for (const auto& file : folders[fi].files) {
      put32(out, static_cast<std::uint32_t>(file.data.size()));
      // The file's position in its folder's uncompressed stream, which restarts at 0 for each
      // folder.
      put32(out, offset);
      put16(out, static_cast<std::uint32_t>(fi));
      put16(out, file.date);
      put16(out, file.time);
      put16(out, file.attributes);
      out.insert(out.end(), file.name.begin(), file.name.end());
      out.push_back(0);
      offset += static_cast<std::uint32_t>(file.data.size());
    }
  }
  if (layout != nullptr) layout->first_data = out.size();
  for (std::size_t fi = 0; fi < folders.size(); ++fi) {
    std::string stream;
    for (const auto& file : folders[fi].files) stream += file.data;
    store_le32(out.data() + folder_table + fi * 8, static_cast<std::uint32_t>(out.size()));
    std::uint32_t blocks = 0;
    // The second condition gives a folder without data one empty block.
    for (std::size_t at = 0; at < stream.size() || blocks == 0; at += 0x8000) {
      const std::string_view chunk = std::string_view(stream).substr(std::min(at, stream.size()), 0x8000);
      std::vector<std::uint8_t> packed = folders[fi].type == 1
                                             ? mszip_block(chunk)
                                             : std::vector<std::uint8_t>(chunk.begin(), chunk.end());
      // The "CK" mark survives, so an MSZIP block fails in its DEFLATE data. Payloads of 4 bytes
      // or fewer stay undamaged.
      if (folders[fi].damage_data && blocks == 0 && packed.size() > 4) {
        for (std::size_t k = 2; k < packed.size(); ++k) packed[k] ^= 0x5A;
      }
      put32(out, 0);  // no checksum
      put16(out, static_cast<std::uint32_t>(packed.size()));
      put16(out, static_cast<std::uint32_t>(chunk.size()));
      out.insert(out.end(), packed.begin(), packed.end());
      ++blocks;
      if (stream.empty()) break;
    }
    store_le16(out.data() + folder_table + fi * 8 + 4, static_cast<std::uint16_t>(blocks));
  }
  store_le32(out.data() + 8, static_cast<std::uint32_t>(out.size()));
  return out;
}

}  // namespace brosk::test
