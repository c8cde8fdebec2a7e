#include "klna/klna_decrypt_stream.hpp"

#include <algorithm>

#include "core/wipe.hpp"
#include "crypto/kalyna.hpp"
#include "klna/klna_key.hpp"
#include "klna/klna_pool.hpp"
#include "locales/localized.hpp"
#include "progress/progress_reader.hpp"

namespace brosk {

namespace {

// Frame 0 is the first thing the key meets, so a failure there means the password is wrong; a later
// frame failing with the same key means the file was altered, and asking for the password again would
// not help.
KlnaError frame_failure(const KlnaFrame& frame) {
  if (frame.result->kind() == KlnaError::Kind::AuthFailed && frame.index != 0)
    return KlnaError::damaged(localized("помилка аутентифікації: неправильний пароль або пошкоджений файл",
                                        "authentication failed: wrong password or damaged file"));
  return *frame.result;
}

KlnaResult<void> write_plaintext(Writer& out, std::span<const std::uint8_t> bytes) {
  if (auto written = write_all(out, bytes); !written) return std::unexpected(KlnaError::io(std::move(written).error()));
  return {};
}

// Reads frames while fewer than the limit are out, collects finished ones in order, and writes their
// plaintext, up to and including the last frame.
KlnaResult<void> run_frames(Reader& reader, JobProgress& progress, KlnaPool& pool, Writer& out) {
  std::uint64_t count = 0;
  bool reading = true;
  std::optional<KlnaError> pending;
  for (;;) {
    bool wait = true;
    if (reading && pool.frames_in_flight() < pool.limit()) {
      wait = false;
      KlnaFramePtr slot = take_klna_frame(pool);
      if (auto read = read_klna_frame(reader, *slot, progress); !read) {
        pending = std::move(read).error();
        recycle_klna_frame(pool, std::move(slot));
        reading = false;
      } else {
        slot->index = count++;
        reading = slot->last == 0;
        submit_klna_frame(pool, std::move(slot));
      }
    }
    for (;;) {
      KlnaFramePtr frame = next_klna_frame(pool, wait);
      if (!frame) {
        if (wait) return std::unexpected(pending ? std::move(*pending) : invalid_frame_error());
        break;
      }
      if (frame->result) return std::unexpected(frame_failure(*frame));
      if (frame->last) {
        auto content = last_frame_content_length(frame->data.span());
        if (!content) return std::unexpected(std::move(content).error());
        return write_plaintext(out, frame->data.span().first(*content));
      }
      BROSK_TRY(write_plaintext(out, frame->data.span()));
      recycle_klna_frame(pool, std::move(frame));  // wipes the plaintext
      wait = false;
    }
  }
}

// After the last frame the file must end: one more byte is damage.
KlnaResult<void> check_end_of_file(Reader& reader, JobProgress& progress) {
  ProgressReader counted(reader, progress);
  std::uint8_t extra = 0;
  auto n = read_some(counted, std::span(&extra, 1));
  if (!n) return std::unexpected(KlnaError::io(std::move(n).error()));
  if (*n != 0)
    return std::unexpected(KlnaError::damaged(localized("зайві дані в кінці файлу", "extra data at the end of the file")));
  return {};
}

}  // namespace

ChunkSink::ChunkSink(Sender<PlainChunk> sender, JobProgress& progress)
    : sender_(std::move(sender)), progress_(progress) {
  buffer_.reserve(klna_chunk_bytes);
}

ChunkSink::~ChunkSink() = default;  // the buffer's allocator wipes it

IoResult<void> ChunkSink::send_buffer() {
  PlainChunk chunk = std::exchange(buffer_, PlainChunk{});
  buffer_.reserve(klna_chunk_bytes);
  return sender_.send(std::move(chunk));
}

IoResult<std::size_t> ChunkSink::write(std::span<const std::uint8_t> data) {
  if (data.empty()) return 0;
  if (pending_phase_) {
    progress_.set_phase(*pending_phase_);
    pending_phase_.reset();
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t take = std::min(klna_chunk_bytes - buffer_.size(), data.size() - done);
    buffer_.insert(buffer_.end(), data.begin() + done, data.begin() + done + take);
    done += take;
    if (buffer_.size() >= klna_chunk_bytes) BROSK_TRY(send_buffer());
  }
  return data.size();
}

IoResult<void> ChunkSink::flush() {
  if (buffer_.empty()) return {};
  return send_buffer();
}

void ChunkSink::close() { sender_.close(); }

KlnaResult<void> decrypt_klna_container(Reader& reader, JobProgress& progress, std::span<const std::uint8_t> password,
                                        Writer& out) {
  auto header = read_klna_header(reader, progress);
  if (!header) return std::unexpected(std::move(header).error());
  auto key = derive_klna_key(header->kdf, header->salt, password, &progress);
  if (!key) return std::unexpected(std::move(key).error());
  auto job = std::make_shared<KlnaJob>();
  job->header_bytes = header->header_bytes;
  job->key = std::move(*key);
  job->direction = KlnaDirection::Decrypt;

  KlnaResult<void> frames;
  {
    KlnaPool pool(std::move(job));
    frames = run_frames(reader, progress, pool, out);
    drop_klna_pool(pool);
  }
  if (!frames) return frames;
  return check_end_of_file(reader, progress);
}

KlnaResult<void> decrypt_klna_stream(KlnaStreamContext context) {
  ChunkSink sink(std::move(context.chunks), *context.progress);
  KlnaResult<void> result = decrypt_klna_container(*context.reader, *context.progress, context.password, sink);
  if (result) {
    if (auto flushed = sink.flush(); !flushed) result = std::unexpected(KlnaError::io(std::move(flushed).error()));
  }
  sink.close();
  context.reader.reset();
  return result;
}

}  // namespace brosk
