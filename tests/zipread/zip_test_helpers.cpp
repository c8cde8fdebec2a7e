/*
 * Opens archives from disk and decodes entries into memory, handing each failure back as a
 * ZipError. The archive from open_zip_file is passed to decode_entry, which opens one entry and
 * lets read_all drain it.
 */
#include "zip_test_helpers.hpp"

#include <zlib.h>

namespace brosk::test {

ZipResult<OpenedZip> open_zip_file(const std::filesystem::path& path) {
  auto f = File::open_read(path);
  if (!f) return std::unexpected(ZipError::io(std::move(f).error()));
  OpenedZip z;
  // The File goes on the heap before the archive borrows it. Returning the struct then moves the
  // pointer, not the File, so the borrowed reference stays valid.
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
    // A read of zero bytes marks the end; shorter reads than the buffer are simply appended.
    if (*n == 0) return out;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*n));
  }
}

ZipResult<std::vector<std::uint8_t>> decode_entry(ZipArchive& archive, std::size_t i,
                                                  std::optional<std::string> password) {
  // The span points into the by-value password, which lives until this function returns, after the
  // whole entry is read.
  std::optional<std::span<const std::uint8_t>> pw;
  if (password) pw = std::span(reinterpret_cast<const std::uint8_t*>(password->data()), password->size());
  auto r = archive.open_entry(i, pw);
  if (!r) return std::unexpected(std::move(r).error());
  return read_all(**r);
}

std::string entry_name(const ZipEntry& entry) { return std::string(entry.name.begin(), entry.name.end()); }

bool is_directory(const ZipEntry& entry) { return !entry.name.empty() && entry.name.back() == '/'; }





}  // namespace brosk::test
