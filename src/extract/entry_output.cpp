#include "extract/entry_output.hpp"

#include <algorithm>

#include "extract/extract_guard.hpp"
#include "extract/safe_path.hpp"
#include "platform/file_times.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

constexpr int max_create_attempts = 100;

// Blocks the system copies into the file until the source has no more of them, each counted by the
// guard before it is copied. The size of a block it could not copy, counted but still to be read: 0
// when all came through.
IoResult<std::size_t> copy_stored(File& file, StoredSource& source, std::size_t block, ExtractGuard* guard,
                                  const JobProgress& progress) {
  for (;;) {
    const auto size = source.stored_block(block);
    if (!size || *size == 0) return 0;
    if (guard != nullptr) BROSK_TRY(guard->add_written(*size));
    auto copied = source.copy_block(file, *size);
    if (!copied) return std::unexpected(std::move(copied).error());
    if (!*copied) return *size;
    BROSK_TRY(progress.check_cancel());
  }
}

// Reads go straight into the file's block, at most one copy buffer's worth at a time, and the block
// reaches the file only when it is full or the entry ends: one copy fewer than a copy buffer with a
// buffered writer behind it, and writes of the whole block. Stored data are copied by the system first.
IoResult<void> copy_loop(File& file, Reader& source, StoredSource* stored, std::span<std::uint8_t> block,
                         ExtractGuard* guard, const JobProgress& progress) {
  BROSK_TRY(progress.check_cancel());
  std::size_t counted = 0;  // bytes the guard has counted already, ahead of their read
  if (stored != nullptr) {
    auto left = copy_stored(file, *stored, block.size(), guard, progress);
    if (!left) return std::unexpected(std::move(left).error());
    counted = *left;
  }
  std::size_t used = 0;
  for (;;) {
    const std::size_t room = std::min(entry_copy_block, block.size() - used);
    auto n = source.read(block.subspan(used, room));
    if (!n) return std::unexpected(std::move(n).error());
    if (*n == 0) return used == 0 ? IoResult<void>{} : write_all(file, block.first(used));
    const std::size_t fresh = *n - std::min(*n, counted);
    counted -= *n - fresh;
    if (guard != nullptr && fresh > 0) BROSK_TRY(guard->add_written(fresh));
    used += *n;
    if (used == block.size()) {
      BROSK_TRY(write_all(file, block));
      used = 0;
    }
    BROSK_TRY(progress.check_cancel());
  }
}

// The copy of a file that exists on disk; the caller deletes the file when it fails.
IoResult<void> copy_into(File& file, Reader& source, StoredSource* stored, std::span<std::uint8_t> block,
                         ExtractGuard* guard, const JobProgress& progress, std::optional<std::uint64_t> modified) {
  BROSK_TRY(copy_loop(file, source, stored, block, guard, progress));
  if (modified) (void)set_file_modified_time(file, *modified);
  // A close that reports a deferred write error means the data did not all arrive.
  return file.close();
}

IoResult<void> count_only(Reader& source, std::span<std::uint8_t> buffer, ExtractGuard* guard,
                          const JobProgress& progress) {
  for (;;) {
    BROSK_TRY(progress.check_cancel());
    auto n = source.read(buffer);
    if (!n) return std::unexpected(std::move(n).error());
    if (*n == 0) return {};
    if (guard != nullptr) BROSK_TRY(guard->add_written(*n));
  }
}

std::optional<std::filesystem::path> selected_safe_path(const EntryOutput& output, std::string_view name) {
  auto rel = safe_relative_path(name);
  if (!rel || !is_selected(output.request().selection, *rel)) return std::nullopt;
  return rel;
}

// The output file of the entry at rel, made as resolve_output_file and create_output_file would make it.
// Nearly always nothing is at the name yet: one exclusive creation then stands for looking the name up
// twice (it fails where something, a dangling link included, holds the name, and only then is the name
// settled the long way).
IoResult<EntryFile> open_output_file(DirCache& cache, const std::filesystem::path& rel) {
  auto folder = cache.ensure_dir(rel.parent_path());
  if (!folder) return std::unexpected(std::move(folder).error());
  std::filesystem::path candidate = std::move(*folder) / rel.filename();
  if (auto file = File::create_new(candidate); file || file.error().kind() != IoErrorKind::AlreadyExists) {
    if (!file) return std::unexpected(std::move(file).error());
    return EntryFile{std::move(candidate), std::move(*file)};
  }
  auto path = cache.resolve_output_file(rel);
  if (!path) return std::unexpected(std::move(path).error());
  auto file = create_output_file(*path);
  if (!file) return std::unexpected(std::move(file).error());
  return EntryFile{std::move(*path), std::move(*file)};
}

}  // namespace

IoResult<File> create_output_file(const std::filesystem::path& path) {
  for (int attempt = 1;; ++attempt) {
    const auto existing = symlink_metadata(path);
    // A link, a folder or anything else but a plain file is never replaced: creation fails below.
    if (existing && existing->type != FileType::Regular) break;
    if (existing) {
      if (auto removed = remove_file(path); !removed && removed.error().kind() != IoErrorKind::NotFound)
        return std::unexpected(std::move(removed).error());
    }
    auto file = File::create_new(path);
    // AlreadyExists here means another thread of the run created an entry of the same name in between;
    // its file is replaced as an earlier entry of the name would be. Bounded, so that it always ends.
    if (file || file.error().kind() != IoErrorKind::AlreadyExists || attempt == max_create_attempts) return file;
  }
  return File::create_new(path);
}

std::expected<std::optional<EntryFile>, ArchiveError> create_entry_output(
    DirCache* cache, const std::optional<std::vector<std::uint8_t>>& zone, const std::filesystem::path& rel) {
  if (cache == nullptr) return std::nullopt;
  auto created = open_output_file(*cache, rel);
  if (!created) return std::unexpected(map_io_error(std::move(created).error()));
  if (zone) write_zone_identifier(created->file, *zone);
  return std::move(*created);
}

EntryOutput::EntryOutput(const ExtractRequest& request, JobProgress& progress)
    : request_(request), progress_(progress), buffer_(entry_copy_block, 0) {
  if (request.destination) cache_ = &own_cache_.emplace(*request.destination);
}

EntryOutput::EntryOutput(ExtractRun& run)
    : request_(run.request()), progress_(run.progress()), cache_(run.dir_cache()), buffer_(entry_copy_block, 0) {}

std::span<std::uint8_t> EntryOutput::file_block() {
  if (block_.empty()) block_.resize(entry_file_buffer);
  return block_;
}

IoResult<void> create_entry_dir(EntryOutput& output, std::string_view name) {
  const auto rel = selected_safe_path(output, name);
  if (!rel || output.dir_cache() == nullptr) return {};
  BROSK_TRY(output.dir_cache()->ensure_dir(*rel));
  return {};
}

namespace {

IoResult<bool> write_entry(EntryOutput& output, std::string_view name, std::optional<std::uint64_t> modified,
                           Reader& source, StoredSource* stored) {
  const auto rel = selected_safe_path(output, name);
  if (!rel) return false;
  output.progress().set_current_name(rel->string());
  ExtractGuard* guard = output.request().guard;

  DirCache* cache = output.dir_cache();
  if (cache == nullptr) {
    BROSK_TRY(count_only(source, output.buffer(), guard, output.progress()));
    return true;
  }

  auto created = open_output_file(*cache, *rel);
  if (!created) return std::unexpected(std::move(created).error());
  auto& [path, file] = *created;
  if (output.request().zone) write_zone_identifier(file, *output.request().zone);

  if (auto copied = copy_into(file, source, stored, output.file_block(), guard, output.progress(), modified);
      !copied) {
    file = File();
    (void)remove_file(path);
    return std::unexpected(std::move(copied).error());
  }
  return true;
}

}  // namespace

IoResult<bool> write_entry_file(EntryOutput& output, std::string_view name, std::optional<std::uint64_t> modified,
                                Reader& source) {
  return write_entry(output, name, modified, source, nullptr);
}

IoResult<bool> write_entry_file(EntryOutput& output, std::string_view name, std::optional<std::uint64_t> modified,
                                StoredSource& source) {
  return write_entry(output, name, modified, source, &source);
}

}  // namespace brosk
