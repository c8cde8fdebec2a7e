// Our 7z reader: opens an archive (signature header, end header, the header database, packed and
// encrypted headers included) and visits its entries with readers of their data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/io.hpp"
#include "formats/sevenzip/sevenzip_error.hpp"
#include "formats/sevenzip/sevenzip_folder.hpp"
#include "formats/sevenzip/sevenzip_header.hpp"

namespace brosk::sevenzip {

struct SevenZipEntry {
  std::string name;
  bool is_dir = false;
  bool is_anti = false;
  std::optional<std::uint64_t> mtime;  // 100-ns units since 1601 UTC
  std::uint64_t size = 0;
  bool has_data = false;
};

// Bounds for hostile archives. The header's own decoded size is capped too.
struct SevenZipLimits {
  std::uint64_t dictionary = std::uint64_t{2} << 30;
  std::uint64_t model_memory = std::uint64_t{2} << 30;
  std::uint64_t header = std::uint64_t{256} << 20;
};

// Called once per entry with a reader of its data; an error ends the visit.
using EntryVisitor = std::function<IoResult<void>(const SevenZipEntry&, Reader& data)>;

class SevenZipArchive {
 public:
  // Opens the archive on `archive` (borrowed; it must outlive the archive object) with `password`
  // (text; empty for none). Errors: Other for what is not a 7z archive or is damaged or unsupported,
  // PasswordRequired for encrypted headers without a password, MaybeBadPassword when encrypted headers
  // do not decode or check, Io for read errors of the archive.
  static SevenZipResult<std::unique_ptr<SevenZipArchive>> open(SeekReader& archive, std::string_view password,
                                                               const SevenZipLimits& limits = {});

  const std::vector<Entry>& entries() const { return header_.entries; }

  // Calls `visit` for every entry: first the folders in archive order with their entries in order, then
  // every entry without data in archive order. An entry with data gets a reader of exactly its size that
  // checks its CRC-32 at the end (a mismatch is an InvalidData read error carrying ChecksumMismatch);
  // others get an empty reader. What the visitor leaves unread is read and checked before the next
  // entry. Errors: the visitor's own error unchanged (Io); a read error of an entry's data: in an
  // encrypted folder MaybeBadPassword (unless it is the archive's own read error, such as a
  // cancellation: Io), elsewhere ChecksumFailed for a CRC mismatch and Other or Io for the rest;
  // PasswordRequired or Other when a folder cannot be started.
  SevenZipResult<void> visit(const EntryVisitor& visit);

 private:
  SevenZipArchive(SeekReader& archive, Header header, FolderKeys keys, SevenZipLimits limits)
      : archive_(archive), header_(std::move(header)), keys_(std::move(keys)), limits_(limits) {}

  SeekReader& archive_;
  Header header_;
  FolderKeys keys_;
  SevenZipLimits limits_;
};

}  // namespace brosk::sevenzip
