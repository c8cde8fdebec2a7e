#include "extract/output_placement.hpp"

#include "platform/case_fold.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"

namespace brosk {

std::expected<OutputSlot, ArchiveError> OutputPlacement::place(const std::filesystem::path& safe, bool& clashes) {
  clashes = false;
  OutputSlot slot;
  if (cache_ == nullptr) {
    std::string key = unicode_lower(safe.string());
    clashes = !seen_.insert(std::move(key)).second;
    return slot;
  }
  auto folder = safe.has_parent_path() ? cache_->ensure_dir(safe.parent_path())
                                       : IoResult<std::filesystem::path>(cache_->root());
  if (!folder) return std::unexpected(map_entry_io_error(std::move(folder).error(), safe.string()));
  std::filesystem::path candidate = *folder / safe.filename();
  std::string key = unicode_lower(candidate.string());
  if (!seen_.contains(key)) {
    auto file = File::create_new(candidate);
    if (file) {
      seen_.insert(std::move(key));
      slot.path = std::move(candidate);
      slot.created = std::move(*file);
      return slot;
    }
    if (file.error().kind() != IoErrorKind::AlreadyExists)
      return std::unexpected(map_entry_io_error(std::move(file).error(), safe.string()));
  }
  auto resolved = cache_->resolve_output_file(safe);
  if (!resolved) return std::unexpected(map_entry_io_error(std::move(resolved).error(), safe.string()));
  clashes = !seen_.insert(unicode_lower(resolved->string())).second;
  slot.path = std::move(*resolved);
  return slot;
}

std::expected<std::optional<EntryFile>, ArchiveError> OutputPlacement::open(
    OutputSlot slot, const std::optional<std::vector<std::uint8_t>>& zone) {
  if (!slot.path) return std::nullopt;
  if (!slot.created) {
    // A name in use (an earlier entry's file, to be replaced) follows create_output_file's rules.
    auto file = File::create_new(*slot.path);
    if (!file && file.error().kind() == IoErrorKind::AlreadyExists) file = create_output_file(*slot.path);
    if (!file) return std::unexpected(map_io_error(std::move(file).error()));
    slot.created = std::move(*file);
  }
  if (zone) write_zone_identifier(*slot.created, *zone);
  return EntryFile{std::move(*slot.path), std::move(*slot.created)};
}

void OutputPlacement::discard(OutputSlot& slot) {
  if (!slot.created || !slot.path) return;
  slot.created.reset();
  (void)remove_file(*slot.path);
}

}  // namespace brosk
