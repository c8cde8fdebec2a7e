/*
 * Ties a run's request copy to its own guard and prepares the destination folder.
 * create_destination works from the deepest existing folder downwards, calling itself for the
 * parent before making each level.
 */
#include "extract/extract_run.hpp"

#include "platform/fs.hpp"

namespace brosk {

ExtractRun::ExtractRun(const ExtractRequest& request, JobProgress& progress, std::uint64_t packed_size)
    : guard_(request.destination, packed_size), request_(request), progress_(progress) {
  request_.guard = &guard_;
  if (request_.destination) cache_.emplace(*request_.destination);
}

IoResult<void> create_destination(const std::filesystem::path& path) {
  if (auto meta = file_metadata(path)) {
    if (meta->type == FileType::Directory) return {};
    return io_fail(IoErrorKind::AlreadyExists, "not a folder: " + path.string());
  } else if (meta.error().kind() != IoErrorKind::NotFound) {
    return std::unexpected(std::move(meta).error());
  }
  // The root path is its own parent, so the comparison ends the recursion there.
  if (path.has_parent_path() && path.parent_path() != path) BROSK_TRY(create_destination(path.parent_path()));
  auto made = create_new_directory(path);
  // Another process may have made the folder since the first look; that counts as success, but a
  // file at the name keeps the error.
  if (!made && made.error().kind() == IoErrorKind::AlreadyExists) {
    if (auto meta = file_metadata(path); meta && meta->type == FileType::Directory) return {};
  }
  return made;
}

}  // namespace brosk
