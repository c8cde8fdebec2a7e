#include <algorithm>
#include <optional>

#include "core/thread_edge.hpp"
#include "deflate/compress_pipeline.hpp"
#include "deflate/store_decision.hpp"
#include "locales/localized.hpp"
#include "platform/file.hpp"
#include "platform/threads.hpp"
#include "progress/cancelled.hpp"

namespace brosk {

namespace {

// A chunk's first buffer: room for what the listing says is left plus one byte, so that a small file
// takes a small buffer and its end is still seen by a read that returns nothing.
ChunkBuffer chunk_for(std::uint64_t recorded_size, std::uint64_t offset) {
  const std::uint64_t left = recorded_size > offset ? recorded_size - offset : 0;
  return ChunkBuffer(static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size, left + 1)));
}

// Fills the chunk from the file until it holds chunk_size bytes or the file ends, testing the cancel flag
// before every read and counting every byte read. A file that grew past its listed size widens the
// buffer to a whole chunk.
IoResult<void> fill_chunk(File& file, ChunkBuffer& chunk, JobProgress& progress) {
  while (chunk.size() < chunk_size) {
    if (chunk.size() == chunk.capacity()) chunk.grow(chunk_size - chunk.capacity());
    BROSK_TRY(progress.check_cancel());
    const std::size_t asked = chunk.capacity() - chunk.size();
    auto got = file.read(chunk.free_space());
    if (!got) {
      if (got.error().kind() == IoErrorKind::Interrupted) continue;
      return std::unexpected(std::move(got).error());
    }
    if (*got == 0) break;
    progress.add_bytes_done(*got);
    chunk.set_size(chunk.size() + *got);
    // A file's read comes back short only once the system has returned nothing: the end is already
    // seen, and a small file costs no further read.
    if (*got < asked) break;
  }
  return {};
}

// Queues every chunk of one file. False when the pipeline was aborted (nothing more is to be read).
IoResult<bool> submit_file(CompressPipeline& pipeline, const InputEntry& input, std::uint64_t index,
                           std::optional<DeflateCompressor>& sampler, JobProgress& progress) {
  auto file = File::open_read_listed(input.source);
  if (!file) return std::unexpected(std::move(file).error());
  bool deflate = false;
  switch (decide_by_name_and_size(input.name, input.size)) {
    case StoreDecision::Store:
      break;
    case StoreDecision::Deflate:
      deflate = true;
      break;
    case StoreDecision::Sample: {
      if (!sampler) {
        auto made = DeflateCompressor::create(deflate_sample_level);
        if (!made) return std::unexpected(std::move(made).error());
        sampler.emplace(std::move(*made));
      }
      auto shrinks = samples_shrink(*file, input.size, *sampler);
      if (!shrinks) return std::unexpected(std::move(shrinks).error());
      deflate = *shrinks;
      break;
    }
  }
  std::unique_ptr<FileTask> task;
  if (pipeline.task_maker()) {
    auto made = pipeline.task_maker()(index);
    if (!made) return std::unexpected(std::move(made).error());
    task = std::move(*made);
  }
  ChunkBuffer tail;
  for (std::uint64_t offset = 0;; offset += chunk_size) {
    ChunkBuffer data = chunk_for(input.size, offset);
    BROSK_TRY(fill_chunk(*file, data, progress));
    const bool last = data.size() < chunk_size;
    ChunkBuffer next_tail;
    if (!last && deflate) next_tail = ChunkBuffer::copy_of(data.bytes().last(dictionary_size));
    ChunkJob job{std::move(data), std::move(tail), 0, index, last, deflate, std::move(task)};
    if (!pipeline.submit(std::move(job))) return false;
    if (last) return true;
    tail = std::move(next_tail);
  }
}

}  // namespace

void read_and_submit_inputs(CompressPipeline& pipeline, std::span<const InputEntry> inputs, JobProgress& progress) {
  std::optional<DeflateCompressor> sampler;
  for (std::uint64_t i = 0; i < inputs.size(); ++i) {
    const InputEntry& input = inputs[i];
    if (input.is_folder) continue;
    progress.set_current_name(input.name);
    auto submitted = submit_file(pipeline, input, i, sampler, progress);
    if (!submitted) {
      pipeline.submit_error(map_io_error(std::move(submitted).error()));
      break;
    }
    if (!*submitted) break;
  }
  pipeline.finish_reading();
}

void reader_thread(CompressPipeline& pipeline, std::span<const InputEntry> inputs, JobProgress& progress) {
  run_at_thread_edge(
      [&] {
        set_current_thread_name("brosk-read");
        read_and_submit_inputs(pipeline, inputs, progress);
      },
      [&] { set_pipeline_error(pipeline, localized("збій потоку читання", "reader thread failed")); });
}

}  // namespace brosk
