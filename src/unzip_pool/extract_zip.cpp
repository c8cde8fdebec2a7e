#include "unzip_pool/extract_zip.hpp"

#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/utf8.hpp"
#include "formats/dos_time.hpp"
#include "formats/oem_text.hpp"
#include "formats/safe_path.hpp"
#include "locales/localized.hpp"
#include "platform/case_fold.hpp"
#include "platform/file_times.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"
#include "progress/cancelled.hpp"
#include "zipread/zip_archive.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > max_u64 - a ? max_u64 : a + b; }

// The destination with every missing parent. Folders already there are used, followed through links
// (the destination's own parents are the user's); anything else at a name fails.
IoResult<void> create_folder_with_parents(const std::filesystem::path& path) {
  if (auto meta = file_metadata(path)) {
    if (meta->type == FileType::Directory) return {};
    return io_fail(IoErrorKind::AlreadyExists, "not a folder: " + path.string());
  } else if (meta.error().kind() != IoErrorKind::NotFound) {
    return std::unexpected(std::move(meta).error());
  }
  if (path.has_parent_path() && path.parent_path() != path) BROSK_TRY(create_folder_with_parents(path.parent_path()));
  auto made = create_new_directory(path);
  if (!made && made.error().kind() == IoErrorKind::AlreadyExists) {
    if (auto meta = file_metadata(path); meta && meta->type == FileType::Directory) return {};
  }
  return made;
}

bool ends_with_separator(std::string_view s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// Everything one extraction's entry loop works with.
class ZipExtraction {
 public:
  ZipExtraction(ZipArchive& archive, std::uint64_t length, const ExtractRequest& request,
                std::optional<std::span<const std::uint8_t>> password, JobProgress& progress, ExtractGuard& guard,
                DirCache* cache, UnzipPool& pool, InflateBackend inflate)
      : archive_(archive),
        length_(length),
        request_(request),
        password_(password),
        progress_(progress),
        guard_(guard),
        cache_(cache),
        pool_(pool),
        buffer_(unzip_copy_block, 0),
        inflater_(make_inflater(inflate)) {}

  ArchiveResult run() {
    const auto& entries = archive_.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) BROSK_TRY(entry(i));
    return {};
  }

 private:
  ArchiveResult entry(std::size_t i) {
    const ZipEntry& e = archive_.entries()[i];
    if (progress_.cancel_requested()) return std::unexpected(ArchiveError::cancelled());
    if (auto error = pool_.take_error()) return std::unexpected(std::move(*error));

    auto raw = archive_.locate(i);
    if (!raw) return std::unexpected(fold_zip_error(std::move(raw).error()));

    const std::string_view raw_name(reinterpret_cast<const char*>(e.name.data()), e.name.size());
    const std::string name = is_valid_utf8(raw_name) ? std::string(raw_name) : oem_to_string(raw_name);
    const bool folder = ends_with_separator(raw_name) || ends_with_separator(name);

    // Entries that share their compressed data add up past the archive's length.
    compressed_sum_ = saturating_add(compressed_sum_, e.compressed_size);
    if (compressed_sum_ > length_) return std::unexpected(ArchiveError::message(overlapping_entries_message()));

    const bool method_plain = e.method == zip_method_stored || e.method == zip_method_deflate;
    const bool to_workers = !e.encrypted() && method_plain && e.compressed_size <= unzip_worker_entry_limit;
    const auto modified = modified_time(e.dos_date, e.dos_time);

    const auto safe = safe_relative_path(name);
    if (!safe || !is_selected(request_.selection, *safe)) return {};

    if (folder) {
      if (cache_ == nullptr) return {};
      if (auto made = cache_->ensure_dir(*safe); !made) return std::unexpected(map_io_error(std::move(made).error()));
      return {};
    }

    // Two entries that land on one file on disk are never written at the same time: the later waits for
    // every queued job, then replaces the earlier. The key is the resolved output path, so that names
    // that differ only until a free-name rename or a case-folding file system are caught too.
    std::optional<std::filesystem::path> out_path;
    std::optional<File> created;
    if (cache_ != nullptr) {
      auto placed = place_output(*safe, created);
      if (!placed) return std::unexpected(std::move(placed).error());
      out_path = std::move(*placed);
    } else {
      std::string key = unicode_lower(safe->string());
      if (seen_.contains(key)) BROSK_TRY(wait_for_jobs(pool_));
      seen_.insert(std::move(key));
    }
    const std::string shown = safe->string();
    progress_.set_current_name(shown);
    if (to_workers) return hand_over(e, *raw, shown, out_path, std::move(created), modified);
    return decode_here(e, *raw, out_path, std::move(created), modified);
  }

  // Entries packed together share their times, and the local-time conversion asks the C library to look
  // at the time-zone file each time: each distinct date and time is converted once per run.
  std::optional<std::uint64_t> modified_time(std::uint16_t date, std::uint16_t time) {
    const std::uint32_t key = (std::uint32_t{date} << 16) | time;
    if (auto found = times_.find(key); found != times_.end()) return found->second;
    return times_.emplace(key, dos_local_time(date, time)).first->second;
  }

  // The output path of a file entry, after waiting for the pool when an earlier entry lands there.
  // Nearly always nothing is at the plain name in its folder yet: the file is then created there at once
  // (exclusively, so nothing else can be there) into `created`. Otherwise the folder cache settles the
  // name (a free name beside a folder or link, or the earlier file to be replaced), and the file is made
  // later by create_output.
  std::expected<std::filesystem::path, ArchiveError> place_output(const std::filesystem::path& safe,
                                                                  std::optional<File>& created) {
    auto folder = safe.has_parent_path() ? cache_->ensure_dir(safe.parent_path())
                                         : IoResult<std::filesystem::path>(cache_->root());
    if (!folder) return std::unexpected(map_io_error(std::move(folder).error()));
    std::filesystem::path candidate = *folder / safe.filename();
    std::string key = unicode_lower(candidate.string());
    if (!seen_.contains(key)) {
      auto file = File::create_new(candidate);
      if (file) {
        seen_.insert(std::move(key));
        created = std::move(*file);
        return candidate;
      }
      if (file.error().kind() != IoErrorKind::AlreadyExists) return std::unexpected(map_io_error(std::move(file).error()));
    }
    auto resolved = cache_->resolve_output_file(safe);
    if (!resolved) return std::unexpected(map_io_error(std::move(resolved).error()));
    key = unicode_lower(resolved->string());
    if (seen_.contains(key)) BROSK_TRY(wait_for_jobs(pool_));
    seen_.insert(std::move(key));
    return std::move(*resolved);
  }

  // An output file made ahead of an entry that then failed before its data: it must not stay.
  static void discard(const std::optional<std::filesystem::path>& path, std::optional<File>& created) {
    if (!created || !path) return;
    created.reset();
    (void)remove_file(*path);
  }

  std::expected<std::optional<EntryFile>, ArchiveError> create_output(const std::optional<std::filesystem::path>& path,
                                                                       std::optional<File> created) {
    if (!path) return std::nullopt;
    if (!created) {
      // A name in use (an earlier entry's file, to be replaced) follows create_output_file's rules.
      auto file = File::create_new(*path);
      if (!file && file.error().kind() == IoErrorKind::AlreadyExists) file = create_output_file(*path);
      if (!file) return std::unexpected(map_io_error(std::move(file).error()));
      created = std::move(*file);
    }
    if (request_.zone) write_zone_identifier(*created, *request_.zone);
    return EntryFile{*path, std::move(*created)};
  }

  ArchiveResult hand_over(const ZipEntry& e, RangeReader& raw, const std::string& shown,
                          const std::optional<std::filesystem::path>& path, std::optional<File> created,
                          std::optional<std::uint64_t> modified) {
    UnzipJob job;
    job.name = shown;
    // The size was checked against the archive's length by locate and is at most 16 MiB here.
    job.data.resize(static_cast<std::size_t>(e.compressed_size));
    auto got = read_full(raw, job.data);
    if (!got) {
      discard(path, created);
      return std::unexpected(map_io_error(std::move(got).error()));
    }
    job.data.resize(*got);
    auto output = create_output(path, std::move(created));
    if (!output) return std::unexpected(std::move(output).error());
    job.output = std::move(*output);
    job.uncompressed_size = e.uncompressed_size;
    job.modified = modified;
    job.crc32 = e.crc32;
    job.deflated = e.method == zip_method_deflate;
    return submit_job(pool_, std::move(job));
  }

  ArchiveResult decode_here(const ZipEntry& e, RangeReader& raw,
                            const std::optional<std::filesystem::path>& path, std::optional<File> created,
                            std::optional<std::uint64_t> modified) {
    // The reader decrypts and decodes; DEFLATE data go through the extraction's own inflater.
    auto opened = open_entry_decoder(e, std::make_unique<RangeReader>(raw), password_, inflater_.get());
    if (!opened) {
      discard(path, created);
      return std::unexpected(fold_zip_error(std::move(opened).error()));
    }
    std::unique_ptr<Reader> reader = std::move(*opened);

    auto fail = [&](IoError error) -> ArchiveError {
      if (auto stop = guard_.take_stop_message()) return ArchiveError::message(std::move(*stop));
      // A wrong password that passed the quick check shows up as a failed check at the end.
      if ((e.encrypted() || e.method == zip_method_aes) && error.kind() == IoErrorKind::InvalidData)
        return ArchiveError::wrong_password();
      return map_io_error(std::move(error));
    };

    if (!path) {
      CountOnlySink sink(progress_);
      if (auto copied = copy_entry(*reader, buffer_, guard_, sink); !copied)
        return std::unexpected(fail(std::move(copied).error()));
      return {};
    }

    auto output = create_output(path, std::move(created));
    if (!output) return std::unexpected(std::move(output).error());
    EntryFile& out = **output;
    auto remove_partial = [&] {
      out.file = File();
      (void)remove_file(out.path);
    };
    FileSink sink(out.file, progress_);
    IoResult<void> copied = copy_entry(*reader, buffer_, guard_, sink);
    if (copied) copied = sink.flush();
    if (!copied) {
      remove_partial();
      return std::unexpected(fail(std::move(copied).error()));
    }
    if (modified) (void)set_file_modified_time(out.file, *modified);
    if (auto closed = out.file.close(); !closed) {
      remove_partial();
      return std::unexpected(map_io_error(std::move(closed).error()));
    }
    return {};
  }

  ZipArchive& archive_;
  const std::uint64_t length_;
  const ExtractRequest& request_;
  const std::optional<std::span<const std::uint8_t>> password_;
  JobProgress& progress_;
  ExtractGuard& guard_;
  DirCache* cache_;
  UnzipPool& pool_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<StepDecoder> inflater_;
  std::uint64_t compressed_sum_ = 0;
  std::unordered_set<std::string> seen_;
  std::unordered_map<std::uint32_t, std::optional<std::uint64_t>> times_;
};

std::uint64_t progress_total(const std::vector<ZipEntry>& entries) {
  std::uint64_t total = 0;
  for (const auto& e : entries) {
    if (e.has_data_descriptor()) return 0;
    total = saturating_add(total, e.uncompressed_size);
  }
  return total;
}

}  // namespace

std::string overlapping_entries_message() {
  return localized("Розпакування скасовано: записи архіву перекривають одні одних — це ознака zip-бомби.",
                   "Extraction cancelled: the archive's entries overlap, which is a sign of a zip bomb.");
}

ArchiveError fold_zip_error(ZipError error) {
  switch (error.kind()) {
    case ZipError::Kind::Io: return map_io_error(*error.io_error());
    case ZipError::Kind::InvalidPassword: return ArchiveError::wrong_password();
    default:
      if (error.is_password_required()) return ArchiveError::password_required();
      return ArchiveError::zip(std::move(error));
  }
}

ArchiveResult extract_zip_parallel(std::unique_ptr<SeekReader> reader, const ExtractRequest& request,
                                   std::optional<std::span<const std::uint8_t>> password, JobProgress& progress,
                                   const UnzipOptions& options) {
  auto length = reader->length();
  if (!length) return std::unexpected(map_io_error(std::move(length).error()));
  if (auto start = reader->seek(0); !start) return std::unexpected(map_io_error(std::move(start).error()));

  auto archive = ZipArchive::open(*reader);
  if (!archive) return std::unexpected(fold_zip_error(std::move(archive).error()));

  progress.start_stage(progress_total(archive->entries()));
  if (request.destination) {
    if (auto made = create_folder_with_parents(*request.destination); !made)
      return std::unexpected(map_io_error(std::move(made).error()));
  }

  ExtractGuard guard(request.destination, *length);
  if (!request.selection) BROSK_TRY(guard.check_disk_space(progress.bytes_expected()));

  std::optional<DirCache> cache;
  if (request.destination) cache.emplace(*request.destination);
  DirCache* cache_ptr = cache ? &*cache : nullptr;

  UnzipPool pool(cache_ptr, request, guard, progress, options.inflate);
  pool.start_workers(options.workers.value_or(unzip_worker_count()));
  ArchiveResult result;
  {
    ZipExtraction extraction(*archive, *length, request, password, progress, guard, cache_ptr, pool, options.inflate);
    result = extraction.run();
  }
  result = pool.finish(std::move(result));
  // A guard stop explains every error it caused, wherever that error surfaced first.
  if (!result) result = std::unexpected(guard.with_stop_message(std::move(result).error()));
  return result;
}

}  // namespace brosk
