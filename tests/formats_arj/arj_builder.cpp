/*
 * Builds ARJ archives in memory, byte by byte. build_arj writes a main header, then a header and
 * the packed bytes for each entry, then the end marker, with arj_header laying out both kinds of
 * header. Overridden sizes and checksums are written unchecked, so an archive can lie about its
 * data while its header CRC-32 stays right.
 */
#include "formats_arj/arj_builder.hpp"

namespace brosk::test {

std::vector<std::uint8_t> arj_header(std::uint8_t host_os, std::uint8_t flags, std::uint8_t method,
                                     std::uint8_t file_type, std::uint32_t modified, std::uint32_t packed_size,
                                     std::uint32_t unpacked_size, std::uint32_t crc, const std::string& name) {
  // The leading 30 is the length of the fixed fields, itself included: 8 bytes here, four 32-bit
  // values, two 16-bit values and two single bytes. The name starts right after them.
  std::vector<std::uint8_t> basic{30, 11, 1, host_os, flags, method, file_type, 0};
  put32(basic, modified);
  put32(basic, packed_size);
  put32(basic, unpacked_size);
  put32(basic, crc);
  put16(basic, 0);  // filespec position
  put16(basic, 0644);
  basic.push_back(0);
  basic.push_back(0);
  basic.insert(basic.end(), name.begin(), name.end());
  basic.push_back(0);
  basic.push_back(0);  // comment
  std::vector<std::uint8_t> out;
  out.reserve(basic.size() + 12);
  put16(out, 0xEA60);
  put16(out, static_cast<std::uint32_t>(basic.size()));
  out.insert(out.end(), basic.begin(), basic.end());
  // Covers the basic header only, not the id and size before it.
  put32(out, crc32_of(basic));
  put16(out, 0);  // no extended header
  return out;
}

std::vector<std::uint8_t> build_arj(const std::vector<ArjFixtureEntry>& entries) {
  std::vector<std::uint8_t> out = arj_header(2, 0, 0, 2, 1600000000, 1600000000, 0, 0, "fixture.arj");
  for (const auto& e : entries) {
    const auto& packed = e.packed ? *e.packed : e.data;
    const auto head = arj_header(e.host_os, e.flags, e.method, e.file_type, e.modified,
                                 e.packed_size.value_or(static_cast<std::uint32_t>(packed.size())),
                                 e.unpacked_size.value_or(static_cast<std::uint32_t>(e.data.size())),
                                 e.crc32.value_or(crc32_of(e.data)), e.name);
    out.insert(out.end(), head.begin(), head.end());
    out.insert(out.end(), packed.begin(), packed.end());
  }
  out.insert(out.end(), arj_end_marker.begin(), arj_end_marker.end());
  return out;
}

}  // namespace brosk::test
