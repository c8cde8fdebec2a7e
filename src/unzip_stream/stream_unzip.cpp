#include "unzip_stream/stream_unzip.hpp"

#include <string>

#include "core/bytes.hpp"
#include "core/thread_edge.hpp"
#include "extract/dir_cache.hpp"
#include "extract/entry_output.hpp"
#include "extract/extract_guard.hpp"
#include "extract/extract_run.hpp"
#include "extract/output_placement.hpp"
#include "extract/safe_path.hpp"
#include "locales/localized.hpp"
#include "platform/file_times.hpp"
#include "platform/fs.hpp"
#include "unzip_pool/unzip_pool.hpp"
#include "unzip_stream/entry_data.hpp"
#include "unzip_stream/local_entry.hpp"

namespace brosk {
namespace {

ArchiveError thread_fault() { return ArchiveError::message(worker_fault_message()); }

// The entry loop of one extraction, on the calling thread.
class StreamExtraction {
 public:
  StreamExtraction(StreamInput& input, ExtractRun& run, UnzipPool& pool, InflateBackend inflate)
      : input_(input),
        request_(run.request()),
        progress_(run.progress()),
        guard_(run.guard()),
        cache_(run.dir_cache()),
        pool_(pool),
        // Files of worker entries are opened by the workers: a folder that would take the name of one
        // waits until it is there.
        placement_(cache_, [&pool] { return wait_for_jobs(pool); }),
        decoder_(inflate),
        writer_(stream_write_behind),
        times_(dos_modified_time) {}

  ArchiveResult run() {
    for (;;) {
      if (progress_.cancel_requested()) return std::unexpected(ArchiveError::cancelled());
      if (auto error = pool_.take_error()) return std::unexpected(std::move(*error));
      auto signature = input_.take(4);
      if (!signature) return std::unexpected(std::move(signature).error());
      switch (load_le32(*signature, 0)) {
        case zip_local_header_signature:
          if (auto done = entry(); !done) return entry_failed(std::move(done).error());
          break;
        case zip_central_header_signature:
        case zip_end_signature:
        case zip64_end_signature:
          // The producer delivers its whole stream, so that its own end checks still run.
          input_.drain();
          return {};
        default: return std::unexpected(unexpected_structure_error());
      }
    }
  }

 private:
  // An entry that stops the extraction comes after the ones the workers still decode: they end first,
  // as they would have ended before it was reached, and the first of their failures goes before its own
  // (a failure already taken out leaves only the pool's Cancelled marker). A cancelled extraction stops
  // at once.
  ArchiveResult entry_failed(ArchiveError error) {
    if (error.kind() != ArchiveError::Kind::Cancelled) {
      if (auto waited = wait_for_jobs(pool_); !waited && waited.error().kind() != ArchiveError::Kind::Cancelled)
        return waited;
    }
    return std::unexpected(std::move(error));
  }

  ArchiveResult entry() {
    auto header = read_local_header(input_, &times_);
    if (!header) return std::unexpected(std::move(header).error());
    const LocalEntry& e = *header;
    if (e.encrypted() || (e.method != zip_method_stored && e.method != zip_method_deflate))
      return std::unexpected(ArchiveError::message(unsupported_entry_message()));

    auto path = safe_relative_path(e.name);
    if (path && !is_selected(request_.selection, *path)) path.reset();
    if (e.is_directory()) {
      if (path) BROSK_TRY(placement_.ensure_folder(*path));
      return skip_entry_data(input_, e, decoder_);
    }
    if (!path) return skip_entry_data(input_, e, decoder_);

    std::string shown = path->string();
    progress_.set_current_name(shown);
    // Two entries that land on one file are never written at the same time: the later one waits for
    // every queued job, then replaces the earlier.
    bool clashes = false;
    auto slot = placement_.place(*path, clashes);
    if (!slot) return std::unexpected(std::move(slot).error());
    if (clashes) {
      if (auto waited = wait_for_jobs(pool_); !waited) {
        OutputPlacement::discard(*slot);
        return waited;
      }
    }
    return placed_entry(e, std::move(*slot), std::move(shown));
  }

  // The entry's data, its file placed (made at once, or left for whoever writes it to open).
  ArchiveResult placed_entry(const LocalEntry& e, OutputSlot slot, std::string shown) {
    if (!e.has_descriptor()) {
      if (e.compressed_size > unzip_worker_entry_limit) return decode_here(e, std::move(slot));
      auto data = input_.take(static_cast<std::size_t>(e.compressed_size));
      if (!data) {
        OutputPlacement::discard(slot);
        return std::unexpected(std::move(data).error());
      }
      HeldEntryData known;
      known.pieces.push_back(copies_.copy(*data));
      known.uncompressed_size = e.uncompressed_size;
      known.crc32 = e.crc32;
      return hand_over(e, std::move(slot), std::move(shown), std::move(known), false);
    }
    // The size of DEFLATE data comes only at its end; finding that end ahead lets a worker decode the
    // entry while this thread goes on to the next one.
    if (e.method == zip_method_deflate) {
      if (auto taken = take_deflate_data(input_, e.zip64, unzip_worker_entry_limit, copies_))
        return hand_over(e, std::move(slot), std::move(shown), std::move(*taken), true);
    }
    return decode_here(e, std::move(slot));
  }

  // A small entry whose compressed bytes were taken (their size known from the header, or from the data
  // descriptor found after them): decoded by a worker, which also opens its file, so that making the
  // files of many small entries is spread over the workers instead of falling to this thread.
  ArchiveResult hand_over(const LocalEntry& e, OutputSlot slot, std::string shown, HeldEntryData taken,
                          bool exact_end) {
    UnzipJob job;
    job.name = std::move(shown);
    job.pieces = std::move(taken.pieces);
    if (slot.path) job.slot = std::move(slot);
    job.uncompressed_size = taken.uncompressed_size;
    job.modified = e.modified;
    job.crc32 = taken.crc32;
    job.deflated = e.method == zip_method_deflate;
    job.exact_end = exact_end;
    if (exact_end) job.undecodable_message = unexpected_structure_error().text();
    return submit_job(pool_, std::move(job));
  }

  // An entry whose size is known only at its end, or that is too large to hold: decoded from the stream
  // on this thread. A failure deletes its file.
  ArchiveResult decode_here(const LocalEntry& e, OutputSlot slot) {
    auto output = OutputPlacement::open(std::move(slot), request_.zone);
    if (!output) return std::unexpected(std::move(output).error());
    if (!*output) {
      EntrySink sink(guard_, nullptr);
      return read_entry_data(input_, e, sink, decoder_);
    }
    const std::filesystem::path file_path = (*output)->path;
    ArchiveResult result;
    {
      File file = std::move((*output)->file);
      {
        WriteBehindOutput writer(file, writer_);
        EntrySink sink(guard_, &writer);
        result = read_entry_data(input_, e, sink, decoder_);
        if (result) {
          if (auto written = writer.finish(); !written) result = std::unexpected(map_io_error(std::move(written).error()));
        } else {
          writer.discard();
        }
      }
      if (result) {
        if (e.modified) (void)set_file_modified_time(file, *e.modified);
        // A close that reports a deferred write error means the data did not all arrive.
        if (auto closed = file.close(); !closed) result = std::unexpected(map_io_error(std::move(closed).error()));
      }
    }
    if (!result) (void)remove_file(file_path);
    return result;
  }

  StreamInput& input_;
  const ExtractRequest& request_;
  JobProgress& progress_;
  ExtractGuard& guard_;
  DirCache* cache_;
  UnzipPool& pool_;
  OutputPlacement placement_;
  EntryDecoder decoder_;
  // The writing thread of files that outgrow one block; joined when the extraction ends.
  BlockWriter writer_;
  // Entries written together share their DOS times.
  DosTimeCache times_;
  HeldCopies copies_;
};

std::expected<std::uint64_t, ArchiveError> extract_stream(ChunkInput chunks, const ExtractRequest& request,
                                                          std::uint64_t packed_size, JobProgress& progress,
                                                          const UnzipOptions& options) {
  StreamInput input(std::move(chunks));
  if (request.destination) {
    if (auto made = create_destination(*request.destination); !made) {
      input.release();
      return std::unexpected(map_io_error(std::move(made).error()));
    }
  }
  // No disk-space check up front: the stream announces no size, so the guard looks at free space from
  // the first 32 MiB written on.
  ExtractRun run(request, progress, packed_size);

  ArchiveResult result;
  {
    UnzipPool pool(run, options.inflate);
    pool.start_workers(options.workers.value_or(unzip_worker_count()));
    result = run_at_thread_edge(
        [&]() -> ArchiveResult {
          StreamExtraction extraction(input, run, pool, options.inflate);
          return extraction.run();
        },
        []() -> ArchiveResult { return std::unexpected(thread_fault()); });
    result = pool.finish(std::move(result));
    // A worker that failed outside any job after the last wait still fails the extraction.
    if (result) {
      if (auto late = pool.take_error()) result = std::unexpected(std::move(*late));
    }
  }
  input.release();
  if (!result) return std::unexpected(run.guard().with_stop_message(std::move(result).error()));
  return run.guard().written();
}

}  // namespace

std::string unsupported_entry_message() {
  return localized("запис архіву зашифровано або стиснено непідтримуваним методом",
                   "an archive entry is encrypted or uses an unsupported compression method");
}

std::expected<std::uint64_t, ArchiveError> stream_unzip(ChunkInput input, const ExtractRequest& request,
                                                        std::uint64_t packed_size, JobProgress& progress,
                                                        const UnzipOptions& options) {
  // Nothing thrown below (a buffer that cannot be had) may take the job thread down; the pool and the
  // input are released on the way out either way.
  return run_at_thread_edge([&] { return extract_stream(std::move(input), request, packed_size, progress, options); },
                            []() -> std::expected<std::uint64_t, ArchiveError> { return std::unexpected(thread_fault()); });
}

}  // namespace brosk
