/*
 * Turns queued jobs into chunk results. A thread takes a batch from the pipeline, processes its
 * jobs in turn with one compressor that outlives the batches, and files all outcomes together. A
 * fault inside a job becomes that chunk's outcome and the loop goes on; one outside a job ends the
 * loop and goes to the error slot.
 */
#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/thread_edge.hpp"
#include "deflate/compress_pipeline.hpp"
#include "locales/localized.hpp"
#include "platform/threads.hpp"

namespace brosk {

namespace {

ArchiveError worker_fault() { return ArchiveError::message(localized("збій потоку стискання", "compression thread failed")); }

ChunkOutcome process_job(ChunkJob& job, std::optional<DeflateCompressor>& compressor, int level) {
  if (job.task) {
    if (auto done = job.task->run(); !done) return std::unexpected(map_io_error(std::move(done).error()));
  }
  ChunkResult result;
  result.task = std::move(job.task);
  // The checksum and length must be taken before the stored path below moves the bytes out of the
  // job.
  result.crc = CrcState::of(job.data.bytes());
  result.input_index = job.input_index;
  result.uncompressed_length = job.data.size();
  result.last = job.last;
  result.deflate = job.deflate;
  if (!job.deflate) {
    result.data = std::move(job.data);
    return result;
  }
  // Set up by the thread's first deflate job, so stored files never pay for it. After a failure
  // the slot stays empty and the next deflate job tries again.
  if (!compressor) {
    auto made = DeflateCompressor::create(level);
    if (!made) return std::unexpected(map_io_error(std::move(made).error()));
    compressor.emplace(std::move(*made));
  }
  auto packed = compressor->compress(job.data.bytes(), job.dictionary.bytes(), job.last);
  if (!packed) return std::unexpected(map_io_error(std::move(packed).error()));
  result.data = std::move(*packed);
  return result;
}

}  // namespace

void compression_worker(CompressPipeline& pipeline, unsigned index) {
  run_at_thread_edge(
      [&] {
        set_current_thread_name(fmt::format("brosk-deflate-{}", index));
        lower_current_thread_priority();
        // One compressor per thread, reset for every chunk.
        std::optional<DeflateCompressor> compressor;
        std::vector<std::pair<std::uint64_t, ChunkOutcome>> outcomes;
        for (std::vector<ChunkJob> batch; !(batch = pipeline.next_jobs()).empty();) {
          // The vector was moved from when the previous batch was filed; clearing gives it a known
          // empty state.
          outcomes.clear();
          for (ChunkJob& job : batch) {
            ChunkOutcome outcome = run_at_thread_edge([&] { return process_job(job, compressor, pipeline.level()); },
                                                      [] { return ChunkOutcome(std::unexpect, worker_fault()); });
            // The number is read before the job is reset below.
            outcomes.emplace_back(job.number, std::move(outcome));
            job = ChunkJob{};  // the input and dictionary buffers go before the result is filed
          }
          pipeline.file_results(std::move(outcomes));
        }
      },
      // Without this the writer would wait for a result that never comes.
      [&] { pipeline.set_error(worker_fault()); });
}

}  // namespace brosk
