#include "klna/klna_decrypt_stream.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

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
// plaintext, up to and including the last frame. With a chunk sink, a full frame leaves as its own
// buffer instead of a copy.
KlnaResult<void> run_frames(Reader& reader, JobProgress& progress, KlnaPool& pool, Writer& out, ChunkSink* chunks) {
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
      if (chunks != nullptr && chunks->can_hand_over(frame->data)) {
        if (auto sent = chunks->hand_over(frame->data); !sent) return std::unexpected(KlnaError::io(std::move(sent).error()));
      } else {
        BROSK_TRY(write_plaintext(out, frame->data.span()));
      }
      recycle_klna_frame(pool, std::move(frame));  // wipes what plaintext is left in it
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

// The stock holds what circulates beyond the frame slots: the chunks in a channel of 8, the one the
// consumer holds, a few on their way back, and those a streaming extraction keeps as the data of the
// entries its workers decode (64 MiB at most). A buffer is kept only once it is free again, so the
// stock never holds more than was in use at once; it spares fresh pages, not memory.
constexpr std::size_t recycled_chunk_buffers = 16 + 64;

ChunkSink::ChunkSink(Sender<PlainChunk> sender, JobProgress& progress)
    : sender_(std::move(sender)),
      progress_(progress),
      recycler_(std::make_shared<ChunkRecycler>(klna_frame_buffer_bytes, recycled_chunk_buffers)) {}

ChunkSink::~ChunkSink() = default;  // the buffer wipes itself

void ChunkSink::publish_phase() {
  if (pending_phase_) {
    progress_.set_phase(*pending_phase_);
    pending_phase_.reset();
  }
}

IoResult<void> ChunkSink::send_buffer() {
  // The next buffer is taken only when more bytes come: full frames leave as their own buffers, so
  // holding a spare one here would only add a buffer to the stream's memory.
  PlainChunk chunk(std::exchange(buffer_, SecureBuffer()), recycler_);
  has_room_ = false;
  return sender_.send(std::move(chunk));
}

IoResult<std::size_t> ChunkSink::write(std::span<const std::uint8_t> data) {
  if (data.empty()) return 0;
  publish_phase();
  std::size_t done = 0;
  while (done < data.size()) {
    if (!has_room_) {
      buffer_ = recycler_->take();
      has_room_ = true;
    }
    const std::size_t have = buffer_.size();
    const std::size_t take = std::min(klna_chunk_bytes - have, data.size() - done);
    buffer_.resize(have + take);
    std::memcpy(buffer_.data() + have, data.data() + done, take);
    done += take;
    if (buffer_.size() >= klna_chunk_bytes) BROSK_TRY(send_buffer());
  }
  return data.size();
}

IoResult<void> ChunkSink::hand_over(SecureBuffer& bytes) {
  publish_phase();
  PlainChunk chunk(std::move(bytes), recycler_);
  auto sent = sender_.send(std::move(chunk));
  // Taken after the send, so that a send waiting on a full channel holds no spare buffer meanwhile.
  bytes = recycler_->take();
  return sent;
}

IoResult<void> ChunkSink::flush() {
  if (buffer_.empty()) return {};
  return send_buffer();
}

void ChunkSink::close() { sender_.close(); }

namespace {

// The whole container: header, key, frames, end of file.
KlnaResult<void> decrypt_container(Reader& reader, JobProgress& progress, std::span<const std::uint8_t> password,
                                   Writer& out, ChunkSink* chunks) {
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
    frames = run_frames(reader, progress, pool, out, chunks);
    drop_klna_pool(pool);
  }
  if (!frames) return frames;
  return check_end_of_file(reader, progress);
}

}  // namespace

KlnaResult<void> decrypt_klna_container(Reader& reader, JobProgress& progress, std::span<const std::uint8_t> password,
                                        Writer& out) {
  return decrypt_container(reader, progress, password, out, nullptr);
}

KlnaResult<void> decrypt_klna_stream(KlnaStreamContext context) {
  ChunkSink sink(std::move(context.chunks), *context.progress);
  KlnaResult<void> result = decrypt_container(*context.reader, *context.progress, context.password, sink, &sink);
  if (result) {
    if (auto flushed = sink.flush(); !flushed) result = std::unexpected(KlnaError::io(std::move(flushed).error()));
  }
  sink.close();
  context.reader.reset();
  return result;
}

}  // namespace brosk
