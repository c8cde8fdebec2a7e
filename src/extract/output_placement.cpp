#include "extract/output_placement.hpp"

#include "platform/case_fold.hpp"
#include "platform/dir_listing.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"

namespace brosk {
namespace {

// The longest file name, and whole path, that the usual file systems and the system's calls take.
constexpr std::size_t longest_name = 255;
constexpr std::size_t longest_path = 4096;

}  // namespace

bool OutputPlacement::fresh(const std::filesystem::path& folder) {
  if (folder != cache_->root()) return cache_->made(folder);
  if (!root_was_empty_) {
    auto listed = list_directory(cache_->root());
    root_was_empty_ = listed && listed->empty();
  }
  return *root_was_empty_;
}

std::expected<std::filesystem::path, ArchiveError> OutputPlacement::folder_of(const std::filesystem::path& rel,
                                                                             std::string_view entry_name) {
  (void)fresh(cache_->root());  // the destination as it was before this run made anything in it
  if (settle_) {
    if (auto next = cache_->first_unknown(rel); next && seen_.contains(unicode_lower(next->string())))
      BROSK_TRY(settle_());
  }
  auto folder = cache_->ensure_dir(rel);
  if (!folder) return std::unexpected(map_entry_io_error(std::move(folder).error(), entry_name));
  return std::move(*folder);
}

std::expected<void, ArchiveError> OutputPlacement::ensure_folder(const std::filesystem::path& safe) {
  if (cache_ == nullptr) return {};
  BROSK_TRY(folder_of(safe, safe.string()));
  return {};
}

std::expected<OutputSlot, ArchiveError> OutputPlacement::place(const std::filesystem::path& safe, bool& clashes) {
  clashes = false;
  OutputSlot slot;
  if (cache_ == nullptr) {
    std::string key = unicode_lower(safe.string());
    clashes = !seen_.insert(std::move(key)).second;
    return slot;
  }
  auto folder = folder_of(safe.parent_path(), safe.string());
  if (!folder) return std::unexpected(std::move(folder).error());
  std::filesystem::path candidate = *folder / safe.filename();
  std::string key = unicode_lower(candidate.string());
  if (!seen_.contains(key)) {
    // Creating a file is the dearest step of a small entry: where nothing else can be at the name, the
    // thread that writes the file makes it.
    // A name longer than file systems take is refused at once, as the entry it belongs to is reached.
    const bool name_fits = safe.filename().native().size() <= longest_name && candidate.native().size() < longest_path;
    if (settle_ && name_fits && fresh(*folder) && !cache_->made(candidate)) {
      seen_.insert(std::move(key));
      slot.path = std::move(candidate);
      return slot;
    }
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
