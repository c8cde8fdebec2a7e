/*
 * Runs one 7z job: it turns the password bytes into text, opens the archive and passes each
 * visited entry through SevenZipEntryCallback to one shared EntryOutput. Errors climb in steps:
 * the callback's I/O error stops the visit, visit() wraps it in a SevenZipError, and map_7z_error
 * turns that into the ArchiveError the job reports.
 */
#include "formats/sevenzip/extract_7z.hpp"

#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "core/wipe.hpp"
#include "progress/cancelled.hpp"

namespace brosk {

using sevenzip::SevenZipError;

ArchiveError map_7z_error(const SevenZipError& error, bool password_given) {
  switch (error.kind()) {
    case SevenZipError::Kind::PasswordRequired: return ArchiveError::password_required();
    case SevenZipError::Kind::MaybeBadPassword: return ArchiveError::wrong_password();
    case SevenZipError::Kind::ChecksumFailed:
      if (password_given) return ArchiveError::wrong_password();
      break;
    case SevenZipError::Kind::Io:
      // A cancellation arrives as an I/O error wrapped by the 7z reader, so it has to be
      // recognised here or it would be shown as a "7z: ..." message.
      if (error.io_error() != nullptr && is_cancelled(*error.io_error())) return ArchiveError::cancelled();
      break;
    case SevenZipError::Kind::Other: break;
  }
  return ArchiveError::message("7z: " + error.display());
}

IoResult<void> SevenZipEntryCallback(EntryOutput& context, const sevenzip::SevenZipEntry& entry, Reader& data) {
  if (entry.is_anti) return {};
  if (entry.is_dir) return create_entry_dir(context, entry.name);
  // A time past what a signed 64-bit count holds cannot be a point in time: the entry gets none.
  std::optional<std::uint64_t> modified;
  if (entry.mtime && *entry.mtime < (std::uint64_t{1} << 63)) modified = entry.mtime;
  auto written = write_entry_file(context, entry.name, modified, data);
  if (!written) return std::unexpected(std::move(written).error());
  if (!*written) {
    std::vector<std::uint8_t> discard(1 << 16);
    for (;;) {
      auto n = data.read(discard);
      // Under visit() this error just stops the visit: the entry's reader has recorded the same
      // failure, and visit() classifies from that record.
      if (!n) return std::unexpected(std::move(n).error());
      if (*n == 0) break;
    }
  }
  return {};
}

SevenZipBranchResult extract_7z(SeekReader& archive, const ExtractRequest& request,
                                std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                                ExtractGuard& guard, const std::optional<std::string>& unnamed_entry,
                                const sevenzip::SevenZipLimits& limits) {
  // Kept apart from the text, because a password that is given but empty yields the same empty
  // string as none at all.
  const bool password_given = password.has_value();
  std::string text;
  if (password) {
    text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(password->data()), password->size()));
  }
  auto opened = sevenzip::SevenZipArchive::open(archive, text, limits);
  // Wiped before the result is looked at, so success and failure both clear it. The visit still
  // works, as the archive keeps its own UTF-16 copy in its keys.
  secure_wipe(text.data(), text.size());
  if (!opened) return std::unexpected(map_7z_error(opened.error(), password_given));

  ExtractRequest working = request;
  working.guard = &guard;
  SevenZipBranchResult result;
  {
    EntryOutput context(working, progress);
    auto visited = (*opened)->visit([&](const sevenzip::SevenZipEntry& entry, Reader& data) {
      if (entry.name.empty() && unnamed_entry && !entry.is_dir) {
        sevenzip::SevenZipEntry named = entry;
        named.name = *unnamed_entry;
        return SevenZipEntryCallback(context, named, data);
      }
      return SevenZipEntryCallback(context, entry, data);
    });
    if (!visited) result = std::unexpected(map_7z_error(visited.error(), password_given));
  }
  return result;
}

}  // namespace brosk
