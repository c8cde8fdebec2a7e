/*
 * Runs a RAR reader over an archive and routes each entry's bytes to a file, a counter or nowhere.
 * extract_rar() opens the archive, sets up progress and the space check, starts the watcher and
 * hands the reader a callback; entry_sink() answers that callback once per entry asked about. The
 * cancel token given to the reader is also given to the watcher state, so a stop can reach the
 * decoding loop. Reader errors come back through map_rar_error().
 */
#include "formats/rar/extract_rar.hpp"

#include <algorithm>

#include "core/utf8.hpp"
#include "extract/dir_cache.hpp"
#include "extract/entry_output.hpp"
#include "formats/rar/rar_writers.hpp"
#include "extract/rar_watcher.hpp"
#include "extract/safe_path.hpp"
#include "platform/zone_identifier.hpp"

namespace brosk {
namespace {

using rar::RarError;
using rar::RarResult;

rar::RarOptions make_options(std::optional<std::span<const std::uint8_t>> password, const CancelToken& token) {
  rar::RarOptions options;
  if (password) options.password.emplace(*password);
  options.cancel = token;
  return options;
}

struct SinkContext {
  const ExtractRequest& request;
  // Null in a test run: nothing is created on disk, and file entries only get counted.
  DirCache* cache;
  NameSlot& name;
  WrittenCounter counter;
};

// Picks the writer for an entry. Skipped entries get a NullSink rather than an error, so one
// unusable or unselected name does not end the run, and a solid archive can still decode through
// it.
RarResult<std::unique_ptr<Writer>> entry_sink(SinkContext& ctx, const rar::RarEntry& entry) {
  std::string name = utf8_lossy(entry.name);
  std::replace(name.begin(), name.end(), '\\', '/');
  // Separators are unified first, so that the path check and the selection both see "/" only.
  const auto rel = safe_relative_path(name);
  if (!rel || !is_selected(ctx.request.selection, *rel)) return std::make_unique<NullSink>();
  if (entry.is_directory) {
    if (ctx.cache != nullptr)
      if (auto made = ctx.cache->ensure_dir(*rel); !made) return std::unexpected(RarError::from_io(made.error()));
    return std::make_unique<NullSink>();
  }
  // Set only for files that pass the selection, so skipped entries and directories never show up
  // as the current name.
  ctx.name.set(rel->generic_string());
  if (ctx.cache == nullptr) return std::make_unique<CountingSink>(ctx.counter);
  auto path = ctx.cache->resolve_output_file(*rel);
  if (!path) return std::unexpected(RarError::from_io(path.error()));
  // Created like every other output: never through a link, a plain file at the name replaced.
  auto file = create_output_file(*path);
  if (!file) return std::unexpected(RarError::from_io(file.error()));
  // Has to happen while the file is still owned here; the next line moves it into the writer.
  if (ctx.request.zone) write_zone_identifier(*file, *ctx.request.zone);
  return std::make_unique<CountingFileWriter>(std::move(*file), ctx.counter);
}

std::uint64_t total_unpacked(const std::vector<rar::RarEntry>& entries) {
  std::uint64_t total = 0;
  // The sum sticks at the maximum instead of wrapping: at 2^64 - 10, ~total is 9, so adding 20
  // gives 2^64 - 1. A wrapped, small total would slip through the disk-space check.
  for (const auto& e : entries) total = e.unpacked_size > ~total ? ~std::uint64_t{0} : total + e.unpacked_size;
  return total;
}

}  // namespace

ArchiveError map_rar_error(const RarError& error, bool password_given) {
  switch (error.category()) {
    case rar::RarErrorCategory::PasswordRequired:
      return ArchiveError::password_required();
    case rar::RarErrorCategory::WrongPassword:
      return ArchiveError::wrong_password();
    case rar::RarErrorCategory::ChecksumMismatch:
      // Data decrypted with a wrong key often shows up only as a bad checksum, so with a password
      // given the mismatch is put down to it. Without one it falls through to the general message.
      if (password_given) return ArchiveError::wrong_password();
      break;
    case rar::RarErrorCategory::Cancelled:
      return ArchiveError::cancelled();
    case rar::RarErrorCategory::Other:
      break;
  }
  return ArchiveError::message("RAR: " + error.display());
}

RarBranchResult extract_rar(SeekReader& archive, const ExtractRequest& request,
                            std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                            ExtractGuard& guard, const RarOpener& open) {
  const bool password_given = password.has_value();
  // One token serves the open call, the extraction options and the watcher state.
  CancelToken token;
  auto length = archive.length();
  if (!length) return std::unexpected(map_rar_error(RarError::from_io(length.error()), password_given));
  auto source = std::make_shared<rar::SharedSource>(archive);
  auto opened = open(source, *length, make_options(password, token));
  if (!opened) return std::unexpected(map_rar_error(opened.error(), password_given));
  std::unique_ptr<rar::RarArchive> reader = std::move(*opened);

  const std::uint64_t total = total_unpacked(reader->entries());
  progress.set_bytes_done(0);
  progress.set_bytes_expected(total);
  // With a selection only part of the total is written, so the pre-check would be wrong.
  if (!request.selection)
    if (auto space = guard.check_disk_space(total); !space) return std::unexpected(space.error());

  RarWatchState state(progress, &guard, token);
  std::optional<DirCache> cache;
  if (request.destination) cache.emplace(*request.destination);
  // Holds references and a pointer to locals of this function, so the callback must not outlive
  // the extract_all() call.
  SinkContext ctx{request, cache ? &*cache : nullptr, *state.name, state.written};

  auto watcher = RarWatcher::start(state);
  if (!watcher) return std::unexpected(ArchiveError::message("RAR: " + watcher.error().message()));
  const rar::RarOptions options = make_options(password, token);
  auto result = reader->extract_all(options, [&ctx](const rar::RarEntry& e) { return entry_sink(ctx, e); });
  // Comes before the result is looked at, so that the thread is stopped on success and failure
  // alike.
  watcher->finish();
  if (!result) return std::unexpected(map_rar_error(result.error(), password_given));
  return {};
}

}  // namespace brosk
