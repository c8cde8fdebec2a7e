#include "archive/zip_create.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <variant>
#include <vector>

#include "core/wipe.hpp"
#include "deflate/compress_pipeline.hpp"
#include "locales/localized.hpp"
#include "platform/os_error.hpp"
#include "platform/system_info.hpp"
#include "zipwrite/aes_entry.hpp"
#include "zipwrite/dos_time.hpp"

namespace brosk {

namespace {

// The pipeline's threads: abort and join on every way out.
class PipelineThreads {
 public:
  explicit PipelineThreads(CompressPipeline& pipeline) : pipeline_(pipeline) {}
  ~PipelineThreads() { stop(); }
  PipelineThreads(const PipelineThreads&) = delete;
  PipelineThreads& operator=(const PipelineThreads&) = delete;

  void add(std::thread thread) { threads_.push_back(std::move(thread)); }
  void stop() {
    pipeline_.abort();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  CompressPipeline& pipeline_;
  std::vector<std::thread> threads_;
};

// One encrypted entry's key derivation, run on a compression thread. Its salt is drawn on the reader
// thread, file after file, so that the archive's bytes do not depend on which thread derives first.
class EntryKeyTask final : public FileTask {
 public:
  EntryKeyTask(std::span<const std::uint8_t> password, const Salt16& salt) : password_(password), salt_(salt) {}

  IoResult<void> run() override {
    auto keys = winzip_aes_keys(password_, salt_);
    if (!keys) return std::unexpected(std::move(keys).error());
    keys_.emplace(std::move(*keys));
    return {};
  }
  // The salt with the derived keys; empty unless run succeeded (and only once).
  std::optional<PreparedAesKeys> take() {
    if (!keys_) return std::nullopt;
    PreparedAesKeys prepared{salt_, std::move(*keys_)};
    keys_.reset();
    return prepared;
  }

 private:
  std::span<const std::uint8_t> password_;  // the driver's copy, alive until every thread has ended
  Salt16 salt_;
  std::optional<AesEntryWriter> keys_;
};

// The running totals of a file written with a data descriptor.
struct OpenEntry {
  CrcState crc;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
};

class ChunkWriter {
 public:
  // With `encrypted` every file's first chunk brings its entry's keys.
  ChunkWriter(ZipWriter& writer, std::span<const InputEntry> inputs, bool encrypted)
      : writer_(writer), inputs_(inputs), encrypted_(encrypted) {}

  IoResult<void> write(ChunkResult& chunk) {
    if (!open_) {
      BROSK_TRY(writer_.write_directory_entries(inputs_, next_input_, chunk.input_index));
      const InputEntry& input = inputs_[chunk.input_index];
      const DosDateTime when = dos_date_time(input.modified);
      const EntryOptions options{input.name, when.date, when.time, std::uint8_t(chunk.deflate ? 8 : 0),
                                 input.size >= zip64_entry_threshold};
      if (chunk.last) {
        const KnownSizes sizes{chunk.data.size(), chunk.uncompressed_length, chunk.crc.crc};
        BROSK_TRY(start_entry(options, sizes, chunk));
        BROSK_TRY(writer_.write_entry_data(chunk.data.bytes()));
        return writer_.finish_entry(sizes);
      }
      BROSK_TRY(start_entry(options, std::nullopt, chunk));
      open_.emplace();
    }
    BROSK_TRY(writer_.write_entry_data(chunk.data.bytes()));
    open_->crc.append(chunk.crc);
    open_->compressed += chunk.data.size();
    open_->uncompressed += chunk.uncompressed_length;
    if (!chunk.last) return {};
    const EntryTotals totals{open_->compressed, open_->uncompressed, open_->crc.crc};
    open_.reset();
    return writer_.finish_entry(totals);
  }

  // The folder entries after the last file, then the central directory.
  IoResult<void> finish() {
    BROSK_TRY(writer_.write_directory_entries(inputs_, next_input_, inputs_.size()));
    return writer_.write_central_directory();
  }

 private:
  IoResult<void> start_entry(const EntryOptions& options, std::optional<KnownSizes> known, ChunkResult& chunk) {
    if (!encrypted_) return writer_.start_entry(options, known);
    auto* task = dynamic_cast<EntryKeyTask*>(chunk.task.get());
    std::optional<PreparedAesKeys> prepared = task ? task->take() : std::nullopt;
    // Never written in the clear: a file of an encrypted archive without keys ends the archive.
    if (!prepared) return io_fail(IoErrorKind::Other, "AES-256 set-up failed");
    return writer_.start_entry(options, known, std::move(*prepared));
  }

  ZipWriter& writer_;
  std::span<const InputEntry> inputs_;
  bool encrypted_;
  std::size_t next_input_ = 0;
  std::optional<OpenEntry> open_;
};

std::expected<void, ArchiveError> write_chunks_in_order(CompressPipeline& pipeline, ChunkWriter& out,
                                                        const JobProgress& progress) {
  for (;;) {
    NextChunk next = take_next_chunk_in_order(pipeline);
    if (std::holds_alternative<PipelineEnd>(next)) return {};
    if (progress.cancel_requested()) return std::unexpected(ArchiveError::cancelled());
    if (auto* error = std::get_if<ArchiveError>(&next)) return std::unexpected(std::move(*error));
    // The chunk's buffer goes when `next` does, before the next take.
    if (auto written = out.write(std::get<ChunkResult>(next)); !written)
      return std::unexpected(map_io_error(std::move(written).error()));
  }
}

}  // namespace

IoResult<std::thread> start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& error) {
    return std::unexpected(os_error(error.code().value()));
  }
}

std::expected<void, ArchiveError> write_zip_stream(std::span<const InputEntry> inputs, Writer& sink,
                                                   JobProgress& progress, const ZipStreamSettings& settings) {
  const unsigned thread_count = std::clamp(settings.threads, 1u, max_compression_threads);
  // The password copy outlives the pipeline's threads, which derive the keys from it.
  std::optional<SecureBuffer> password;
  if (settings.password) password.emplace(*settings.password);
  FileTaskMaker key_tasks;
  if (password)
    key_tasks = [&](std::uint64_t) -> IoResult<std::unique_ptr<FileTask>> {
      auto salt = settings.salts();
      if (!salt) return std::unexpected(std::move(salt).error());
      return std::make_unique<EntryKeyTask>(password->span(), *salt);
    };
  // Encrypted entries come to the writer with their keys, so it needs no password of its own.
  ZipWriter writer(sink);
  CompressPipeline pipeline(thread_count, deflate_chunk_level, std::move(key_tasks));
  PipelineThreads threads(pipeline);

  auto reader = settings.start([&] { reader_thread(pipeline, inputs, progress); });
  if (!reader) return std::unexpected(ArchiveError::io(std::move(reader).error()));
  threads.add(std::move(*reader));
  bool any_worker = false;
  for (unsigned i = 0; i < thread_count; ++i) {
    auto worker = settings.start([&pipeline, i] { compression_worker(pipeline, i); });
    if (!worker) continue;  // the archive is made with the threads that started
    threads.add(std::move(*worker));
    any_worker = true;
  }
  if (!any_worker)
    return std::unexpected(
        ArchiveError::message(localized("не вдалося запустити потоки стискання", "could not start compression threads")));

  ChunkWriter out(writer, inputs, password.has_value());
  auto result = write_chunks_in_order(pipeline, out, progress);
  threads.stop();
  if (!result) return result;
  if (auto finished = out.finish(); !finished) return std::unexpected(map_io_error(std::move(finished).error()));
  return {};
}

std::expected<ZipOutput, ArchiveError> create_zip_parallel(std::span<const InputEntry> inputs, ZipOutput output,
                                                           JobProgress& progress, unsigned threads,
                                                           std::optional<std::span<const std::uint8_t>> password) {
  ZipStreamSettings settings;
  settings.threads = threads;
  settings.password = password;
  if (auto written = write_zip_stream(inputs, output, progress, settings); !written)
    return std::unexpected(std::move(written).error());
  return output;
}

std::expected<KlnaWriter, ArchiveError> create_zip_into_klna(std::span<const InputEntry> inputs, KlnaWriter writer,
                                                             JobProgress& progress) {
  ZipStreamSettings settings;
  settings.threads = std::max(processor_count(), 1u);
  if (auto written = write_zip_stream(inputs, writer, progress, settings); !written)
    return std::unexpected(std::move(written).error());
  return writer;
}

std::expected<ZipOutput, ArchiveError> create_zip_aes(std::span<const InputEntry> inputs, ZipOutput output,
                                                      JobProgress& progress, std::span<const std::uint8_t> password) {
  return create_zip_parallel(inputs, std::move(output), progress, std::max(processor_count(), 1u), password);
}

}  // namespace brosk
