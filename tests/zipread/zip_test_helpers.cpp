#include "zip_test_helpers.hpp"

#include <zlib.h>

namespace brosk::test {

ZipResult<OpenedZip> open_zip_file(const std::filesystem::path& path) {
  auto f = File::open_read(path);
  if (!f) return std::unexpected(ZipError::io(std::move(f).error()));
  OpenedZip z;
  z.file = std::make_unique<File>(std::move(*f));
  auto a = ZipArchive::open(*z.file);
  if (!a) return std::unexpected(std::move(a).error());
  z.archive.emplace(std::move(*a));
  return z;
}

ZipResult<std::vector<std::uint8_t>> read_all(Reader& reader) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> buf(65536);
  for (;;) {
    auto n = reader.read(buf);
    if (!n) return std::unexpected(ZipError::io(std::move(n).error()));
    if (*n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

ZipResult<std::vector<std::uint8_t>> decode_entry(ZipArchive& archive, std::size_t i,
                                                  std::optional<std::string> password) {
  std::optional<std::span<const std::uint8_t>> pw;
  if (password) pw = std::span(reinterpret_cast<const std::uint8_t*>(password->data()), password->size());
  auto r = archive.open_entry(i, pw);
  if (!r) return std::unexpected(std::move(r).error());
  return read_all(**r);
}

std::string entry_name(const ZipEntry& entry) { return std::string(entry.name.begin(), entry.name.end()); }

bool is_directory(const ZipEntry& entry) { return !entry.name.empty() && entry.name.back() == '/'; }

std::uint32_t crc32_of(const std::vector<std::uint8_t>& data) {
  return static_cast<std::uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

RawEntry stored_entry(std::string name, std::vector<std::uint8_t> data) {
  RawEntry e;
  e.name = std::move(name);
  e.crc = crc32_of(data);
  e.uncompressed_size = data.size();
  e.data = std::move(data);
  return e;
}

std::vector<std::uint8_t> build_zip(const std::vector<RawEntry>& entries, const std::string& comment) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> cd;
  for (const RawEntry& e : entries) {
    auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, e.flags);
    put16(out, e.method);
    put16(out, 0x6000);  // 12:00
    put16(out, 0x5a21);  // 2025-01-01
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put32(out, static_cast<std::uint32_t>(e.uncompressed_size));
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, static_cast<std::uint16_t>(e.local_extra.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.local_extra.begin(), e.local_extra.end());
    out.insert(out.end(), e.data.begin(), e.data.end());

    put32(cd, 0x02014b50);
    put16(cd, 0x031e);
    put16(cd, 20);
    put16(cd, e.flags);
    put16(cd, e.method);
    put16(cd, 0x6000);
    put16(cd, 0x5a21);
    put32(cd, e.crc);
    put32(cd, static_cast<std::uint32_t>(e.data.size()));
    put32(cd, static_cast<std::uint32_t>(e.uncompressed_size));
    put16(cd, static_cast<std::uint16_t>(e.name.size()));
    put16(cd, static_cast<std::uint16_t>(e.central_extra.size()));
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, 0);
    put32(cd, offset);
    cd.insert(cd.end(), e.name.begin(), e.name.end());
    cd.insert(cd.end(), e.central_extra.begin(), e.central_extra.end());
  }
  auto cd_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), cd.begin(), cd.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<std::uint16_t>(entries.size()));
  put16(out, static_cast<std::uint16_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(cd.size()));
  put32(out, cd_offset);
  put16(out, static_cast<std::uint16_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

}  // namespace brosk::test
