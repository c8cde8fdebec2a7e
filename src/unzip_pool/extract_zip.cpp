#include "unzip_pool/extract_zip.hpp"

#include <limits>
#include <string>

#include "core/utf8.hpp"
#include "extract/dos_time.hpp"
#include "extract/extract_run.hpp"
#include "extract/oem_text.hpp"
#include "extract/output_placement.hpp"
#include "extract/safe_path.hpp"
#include "locales/localized.hpp"
#include "platform/file_times.hpp"
#include "platform/fs.hpp"
#include "platform/zone_identifier.hpp"
#include "progress/cancelled.hpp"
#include "zipread/zip_archive.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t max_u64 = std::numeric_limits<std::uint64_t>::max();

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return b > max_u64 - a ? max_u64 : a + b; }

bool ends_with_separator(std::string_view s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// Everything one extraction's entry loop works with.
class ZipExtraction {
 public:
  // source: the archive's positioned reads, or nothing.
  ZipExtraction(ExtractRun& run, ZipArchive& archive, const PositionedReader* source, std::uint64_t length,
                std::optional<std::span<const std::uint8_t>> password, UnzipPool& pool, InflateBackend inflate)
      : run_(run),
        archive_(archive),
        source_(source),
        length_(length),
        password_(password),
        pool_(pool),
        // Files of worker entries are opened by the workers: a folder that would take the name of one
        // waits until it is there.
        placement_(run.dir_cache(), [&pool] { return wait_for_jobs(pool); }),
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
    if (run_.progress().cancel_requested()) return std::unexpected(ArchiveError::cancelled());
    if (auto error = pool_.take_error()) return std::unexpected(std::move(*error));

    auto offset = archive_.data_offset(i);
    if (!offset) return std::unexpected(fold_zip_error(std::move(offset).error()));

    const std::string_view raw_name(reinterpret_cast<const char*>(e.name.data()), e.name.size());
    const std::string name = is_valid_utf8(raw_name) ? std::string(raw_name) : oem_to_string(raw_name);
    const bool folder = ends_with_separator(raw_name) || ends_with_separator(name) || e.dos_folder();

    // Entries that share their compressed data add up past the archive's length.
    compressed_sum_ = saturating_add(compressed_sum_, e.compressed_size);
    if (compressed_sum_ > length_) return std::unexpected(ArchiveError::message(overlapping_entries_message()));

    const bool method_plain = e.method == zip_method_stored || e.method == zip_method_deflate;
    const bool plain_small = !e.encrypted() && method_plain && e.compressed_size <= unzip_worker_entry_limit;
    const auto modified = e.utc_modified ? e.utc_modified : times_.local_time(e.dos_date, e.dos_time);

    const auto safe = safe_relative_path(name);
    if (!safe || !is_selected(run_.request().selection, *safe)) return {};

    if (folder) {
      return placement_.ensure_folder(*safe);
    }

    // Two entries that land on one file on disk are never written at the same time: the later waits for
    // every queued job, then replaces the earlier.
    bool clashes = false;
    auto slot = placement_.place(*safe, clashes);
    if (!slot) return std::unexpected(std::move(slot).error());
    if (clashes) BROSK_TRY(wait_for_jobs(pool_));
    const std::string shown = safe->string();
    run_.progress().set_current_name(shown);
    if (source_ != nullptr) {
      // An encrypted entry without a password is refused at once, before its file is made.
      const bool locked = (e.encrypted() || e.method == zip_method_aes) && !password_;
      if (!locked) return hand_over(e, ArchiveRange{source_, *offset, e.compressed_size}, plain_small, shown,
                                    std::move(*slot), modified);
    } else if (plain_small) {
      return hand_over_bytes(i, e, shown, std::move(*slot), modified);
    }
    return decode_here(i, e, shown, std::move(*slot), modified);
  }

  // The workers read the entry's bytes themselves; a plain small entry is decoded and checked by the
  // pool, any other by the archive reader.
  ArchiveResult hand_over(const ZipEntry& e, ArchiveRange range, bool plain_small, const std::string& shown,
                          OutputSlot slot, std::optional<std::uint64_t> modified) {
    UnzipJob job;
    job.name = shown;
    job.range = range;
    if (!plain_small) {
      job.entry = &e;
      job.password = password_;
    }
    return submit(e, std::move(job), std::move(slot), modified);
  }

  // Without positioned reads: the calling thread reads a plain small entry's bytes into memory.
  ArchiveResult hand_over_bytes(std::size_t i, const ZipEntry& e, const std::string& shown, OutputSlot slot,
                                std::optional<std::uint64_t> modified) {
    auto raw = archive_.locate(i);
    if (!raw) {
      OutputPlacement::discard(slot);
      return std::unexpected(fold_zip_error(std::move(raw).error()));
    }
    UnzipJob job;
    job.name = shown;
    // The size was checked against the archive's length by locate and is at most 16 MiB here.
    job.data.resize(static_cast<std::size_t>(e.compressed_size));
    auto got = read_full(*raw, job.data);
    if (!got) {
      OutputPlacement::discard(slot);
      return std::unexpected(map_io_error(std::move(got).error()));
    }
    job.data.resize(*got);
    return submit(e, std::move(job), std::move(slot), modified);
  }

  // The job opens its own file where it runs.
  ArchiveResult submit(const ZipEntry& e, UnzipJob job, OutputSlot slot, std::optional<std::uint64_t> modified) {
    if (slot.path) job.slot = std::move(slot);
    job.uncompressed_size = e.uncompressed_size;
    job.modified = modified;
    job.crc32 = e.crc32;
    job.deflated = e.method == zip_method_deflate;
    return submit_job(pool_, std::move(job));
  }

  ArchiveResult decode_here(std::size_t i, const ZipEntry& e, const std::string& shown, OutputSlot slot,
                            std::optional<std::uint64_t> modified) {
    auto raw = archive_.locate(i);
    if (!raw) {
      OutputPlacement::discard(slot);
      return std::unexpected(fold_zip_error(std::move(raw).error()));
    }
    // The reader decrypts and decodes; DEFLATE data go through the extraction's own inflater.
    auto opened = open_entry_decoder(e, std::make_unique<RangeReader>(*raw), password_, inflater_.get());
    if (!opened) {
      OutputPlacement::discard(slot);
      return std::unexpected(fold_zip_error(std::move(opened).error()));
    }
    std::unique_ptr<Reader> reader = std::move(*opened);

    auto fail = [&](IoError error) { return fold_entry_read_error(e, shown, run_.guard(), std::move(error)); };

    if (!slot.path) {
      CountOnlySink sink(run_.progress());
      if (auto copied = copy_entry(*reader, buffer_, run_.guard(), sink); !copied)
        return std::unexpected(fail(std::move(copied).error()));
      return {};
    }

    auto output = OutputPlacement::open(std::move(slot), run_.request().zone);
    if (!output) return std::unexpected(std::move(output).error());
    EntryFile& out = **output;
    auto remove_partial = [&] {
      out.file = File();
      (void)remove_file(out.path);
    };
    FileSink sink(out.file, run_.progress());
    IoResult<void> copied = copy_entry(*reader, buffer_, run_.guard(), sink);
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

  ExtractRun& run_;
  ZipArchive& archive_;
  const PositionedReader* source_;
  const std::uint64_t length_;
  const std::optional<std::span<const std::uint8_t>> password_;
  UnzipPool& pool_;
  OutputPlacement placement_;
  DosTimeCache times_;
  std::vector<std::uint8_t> buffer_;
  std::unique_ptr<StepDecoder> inflater_;
  std::uint64_t compressed_sum_ = 0;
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

ArchiveError fold_entry_read_error(const ZipEntry& entry, std::string_view shown, const ExtractGuard& guard,
                                   IoError error) {
  if (auto stop = guard.take_stop_message()) return ArchiveError::message(std::move(*stop));
  if (error.kind() == IoErrorKind::InvalidData) {
    // A WinZip AES entry got here only past its password check value (two bytes, a wrong password
    // passes it once in 65536 tries): bad data behind it is damage, and asking for the password again
    // would not end. ZipCrypto's single check byte passes a wrong password far too often to tell, so
    // there a failed check at the end still means a wrong password.
    if (entry.method == zip_method_aes) return ArchiveError::message(damaged_entry_message(shown));
    if (entry.encrypted()) return ArchiveError::wrong_password();
  }
  return map_io_error(std::move(error));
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
    if (auto made = create_destination(*request.destination); !made)
      return std::unexpected(map_io_error(std::move(made).error()));
  }

  ExtractRun run(request, progress, *length);
  if (!request.selection) BROSK_TRY(run.guard().check_disk_space(progress.bytes_expected()));

  UnzipPool pool(run, options.inflate);
  pool.start_workers(options.workers.value_or(unzip_worker_count()));
  ArchiveResult result;
  {
    const PositionedReader* source = options.positioned_reads ? reader->positioned() : nullptr;
    ZipExtraction extraction(run, *archive, source, *length, password, pool, options.inflate);
    result = extraction.run();
  }
  result = pool.finish(std::move(result));
  // A guard stop explains every error it caused, wherever that error surfaced first.
  if (!result) result = std::unexpected(run.guard().with_stop_message(std::move(result).error()));
  return result;
}

}  // namespace brosk
