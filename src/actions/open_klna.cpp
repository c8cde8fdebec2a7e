#include "actions/open_klna.hpp"

#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "core/buffered_writer.hpp"
#include "core/channel.hpp"
#include "core/thread_edge.hpp"
#include "extract/extract_request.hpp"
#include "extract/free_name.hpp"
#include "extract/safe_path.hpp"
#include "extract/temp_dir.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "klna/klna_format.hpp"
#include "locales/localized.hpp"
#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/os_error.hpp"
#include "platform/threads.hpp"
#include "platform/zone_identifier.hpp"
#include "unzip_stream/stream_unzip.hpp"
#include "volumes/archive_reader.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t restore_buffer = 1 << 20;
constexpr std::size_t chunk_channel_bound = 8;

// The output of a single restored file: the temporary file behind a 1 MiB buffer; the first plaintext
// byte switches the phase from deriving the key to decrypting.
class PhaseSwitchingWriter final : public Writer {
 public:
  PhaseSwitchingWriter(File file, JobProgress& progress) : out_(std::move(file), restore_buffer), progress_(progress) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    if (!data.empty() && pending_phase_) {
      progress_.set_phase(*pending_phase_);
      pending_phase_.reset();
    }
    return out_.write(data);
  }
  IoResult<void> flush() override { return out_.flush(); }
  // Flushes and gives the file back; on failure what is buffered is dropped.
  IoResult<File> into_file() { return out_.into_inner(); }
  // An abandoned restore: the buffered bytes never reach the file, which is deleted anyway.
  void discard() { out_.discard(); }

 private:
  BufferedWriter<File> out_;
  JobProgress& progress_;
  std::optional<Phase> pending_phase_ = Phase::Decrypting;
};

std::unexpected<ActionError> io_failure(IoError error) {
  return std::unexpected(action_error_from_io(std::move(error)));
}

// Content type 0: the frames decrypted on this thread into a temporary file, which gets its final name
// only after every frame, the padding and the end of the container were checked and the data is on disk.
std::expected<ExtractedOutput, ActionError> restore_single_file(const ArchiveSource& source,
                                                                const std::string& stored_name,
                                                                std::span<const std::uint8_t> password,
                                                                JobProgress& progress, const fs::path& folder,
                                                                std::uint64_t total,
                                                                const std::optional<std::vector<std::uint8_t>>& zone) {
  const std::string name = klna_output_name(stored_name, source.archive);
  auto reader = open_archive_reader(source);
  if (!reader) return io_failure(std::move(reader).error());
  auto temp = create_temp_file_in(folder, "part");
  if (!temp) return io_failure(std::move(temp).error());
  TempDirGuard guard = std::move(temp->guard);
  if (zone) write_zone_identifier(temp->file, *zone);

  progress.set_phase(Phase::DerivingKey);
  progress.start_stage(total);
  std::optional<File> file;
  {
    PhaseSwitchingWriter writer(std::move(temp->file), progress);
    auto decrypted = decrypt_klna_container(**reader, progress, password, writer);
    reader->reset();
    if (!decrypted) {
      writer.discard();
      return std::unexpected(action_error_from_klna(std::move(decrypted).error()));
    }
    auto flushed = writer.into_file();
    if (!flushed) return io_failure(std::move(flushed).error());
    file.emplace(std::move(*flushed));
  }
  auto length = file->length();
  if (!length) return io_failure(std::move(length).error());
  if (auto closed = file->close(); !closed) return io_failure(std::move(closed).error());
  auto moved = move_to_free_name(guard.path(), folder, name, false);
  if (!moved) return io_failure(std::move(moved).error());
  (void)dismiss_temp_dir_guard(guard);
  return ExtractedOutput{std::move(*moved), *length};
}

// The decryption's result decides first: a consumer that went away (BrokenPipe) defers to the reason the
// extraction stopped.
std::expected<std::uint64_t, ActionError> combine(KlnaResult<void> decrypted,
                                                  std::expected<std::uint64_t, ArchiveError> extracted) {
  if (!decrypted) {
    const KlnaError& error = decrypted.error();
    const bool consumer_gone =
        error.kind() == KlnaError::Kind::Io && error.io_error()->kind() == IoErrorKind::BrokenPipe;
    if (!consumer_gone || extracted) return std::unexpected(action_error_from_klna(std::move(decrypted).error()));
  }
  if (!extracted) return std::unexpected(action_error_from_archive(std::move(extracted).error()));
  return *extracted;
}

// Content type 1: the decryption on a thread of its own, its plaintext extracted here as it arrives.
std::expected<ExtractedOutput, ActionError> extract_zip_stream(const ArchiveSource& source,
                                                               std::span<const std::uint8_t> password,
                                                               JobProgress& progress, const UnzipOptions& options,
                                                               const fs::path& folder, std::uint64_t total,
                                                               std::optional<std::vector<std::uint8_t>> zone) {
  // A new folder at a free temporary name: never one that something else left at that name.
  auto temp = create_temp_dir_in(folder);
  if (!temp) return io_failure(std::move(temp).error());
  TempDirGuard guard = std::move(*temp);
  ExtractRequest request;
  request.destination = guard.path();
  request.zone = std::move(zone);

  auto reader = open_archive_reader(source);
  if (!reader) return io_failure(std::move(reader).error());
  progress.set_phase(Phase::DerivingKey);
  progress.start_stage(total);

  auto [sender, receiver] = make_channel<PlainChunk>(chunk_channel_bound);
  // The progress outlives the thread, which is joined below; the context only borrows it.
  KlnaStreamContext context{std::move(sender), std::shared_ptr<JobProgress>(std::shared_ptr<void>(), &progress),
                            std::move(*reader), password};
  KlnaResult<void> decrypted;
  std::thread decryption;
  try {
    decryption = std::thread([&decrypted, context = std::move(context)]() mutable {
      set_current_thread_name("brosk-decrypt");
      decrypted = run_at_thread_edge([&] { return decrypt_klna_stream(std::move(context)); },
                                     []() -> KlnaResult<void> {
                                       return std::unexpected(KlnaError::damaged(
                                           localized("збій потоку розшифрування", "decryption thread failed")));
                                     });
    });
  } catch (const std::system_error& error) {
    // The lambda and its context are gone with the failed start: the sender is dropped, and the
    // receiver goes here.
    receiver.close();
    return io_failure(os_error(error.code().value()));
  }

  auto extracted = stream_unzip(ChunkInput{std::move(receiver), {}, 0}, request, total, progress, options);
  decryption.join();
  auto written = combine(std::move(decrypted), std::move(extracted));
  if (!written) return std::unexpected(std::move(written).error());

  progress.start_stage(*written);
  progress.add_bytes_done(*written);
  auto placed = move_into_place(guard, folder, source);
  if (!placed) return std::unexpected(std::move(placed).error());
  return ExtractedOutput{std::move(*placed), *written};
}

}  // namespace

ActionError action_error_from_klna(KlnaError error) {
  switch (error.kind()) {
    case KlnaError::Kind::Io:
      return action_error_from_io(*error.io_error());
    case KlnaError::Kind::AuthFailed:
      return ActionError::wrong_password();
    case KlnaError::Kind::Kdf:
    case KlnaError::Kind::Damaged:
    case KlnaError::Kind::Rng:
      break;
  }
  return ActionError::klna(std::move(error));
}

std::string klna_output_name(std::string_view stored_name, const fs::path& archive_path) {
  std::string name;
  if (!stored_name.empty()) {
    // A stored path never places the file anywhere but beside the container.
    if (auto safe = safe_relative_path(stored_name); safe && safe->has_filename()) name = safe->filename().string();
  } else if (archive_path.has_filename()) {
    name = archive_path.filename().string();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) name.resize(dot);
  }
  return name.empty() ? std::string("file") : name;
}

std::expected<ExtractedOutput, ActionError> open_klna(const ArchiveSource& source,
                                                      std::span<const std::uint8_t> password, JobProgress& progress,
                                                      const UnzipOptions& options) {
  // The header alone, for the content type and the name; the decryption proper reads it again.
  KlnaHeader header;
  {
    auto reader = open_archive_reader(source);
    if (!reader) return io_failure(std::move(reader).error());
    auto read = read_klna_header(**reader);
    if (!read) return std::unexpected(action_error_from_klna(std::move(read).error()));
    header = std::move(*read);
  }
  auto total = packed_size(source);
  if (!total) return io_failure(std::move(total).error());
  fs::path folder = source.archive.parent_path();
  if (folder.empty()) folder = ".";
  auto zone = read_zone_identifier(source.first_file());

  if (header.content_type == 0)
    return restore_single_file(source, header.name, password, progress, folder, *total, zone);
  return extract_zip_stream(source, password, progress, options, folder, *total, std::move(zone));
}

}  // namespace brosk
