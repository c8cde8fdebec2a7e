// Decrypting a whole .klna container forward-only: header, key, every frame authenticated and decrypted
// through the frame pool, the padding of the last frame and the end of the file checked; the plaintext
// goes out in order and is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/channel.hpp"
#include "core/io.hpp"
#include "core/wipe.hpp"
#include "klna/klna_format.hpp"
#include "klna/plain_chunk.hpp"
#include "progress/job_progress.hpp"

namespace brosk {

inline constexpr std::size_t klna_chunk_bytes = 1048576;

// The plaintext output of the decryption stream: collects bytes into chunks of 1 MiB and sends each full
// one, or sends a whole decrypted frame's buffer as it is. The first non-empty write sets the phase to
// Decrypting. A send waits while the channel is full and fails with BrokenPipe when the receiver is gone.
// Unsent plaintext is wiped when the sink goes.
class ChunkSink final : public Writer {
 public:
  ChunkSink(Sender<PlainChunk> sender, JobProgress& progress);
  ~ChunkSink() override;
  ChunkSink(const ChunkSink&) = delete;
  ChunkSink& operator=(const ChunkSink&) = delete;

  // Takes all of `data` (returns its size) or fails with the send's error.
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override;
  // Sends what is collected, if anything.
  IoResult<void> flush() override;
  // Whether `bytes` can leave as a chunk of its own: nothing is collected and it is one chunk long.
  bool can_hand_over(const SecureBuffer& bytes) const {
    return buffer_.empty() && bytes.size() == klna_chunk_bytes;
  }
  // Sends the buffer itself as one chunk (only when can_hand_over) and leaves in its place an empty one
  // with room for a frame, a recycled one where a chunk came back. Errors as write.
  IoResult<void> hand_over(SecureBuffer& bytes);
  // Drops the sending end: the consumer sees the end of the stream once it has taken what was sent.
  void close();

 private:
  IoResult<void> send_buffer();
  void publish_phase();
  Sender<PlainChunk> sender_;
  JobProgress& progress_;
  // Handed-over buffers come back here when the consumer drops them: the chunks in the channel, the
  // one the consumer holds, and a few on their way back.
  std::shared_ptr<ChunkRecycler> recycler_;
  SecureBuffer buffer_;  // bytes collected by write; room for a chunk only while has_room_
  bool has_room_ = false;
  std::optional<Phase> pending_phase_ = Phase::Decrypting;
};

// What the decryption thread works on. The reader is the container's byte stream (a file or joined
// volumes); the password is borrowed and must outlive the call, as must the progress.
struct KlnaStreamContext {
  Sender<PlainChunk> chunks;
  std::shared_ptr<JobProgress> progress;
  std::unique_ptr<Reader> reader;
  std::span<const std::uint8_t> password;
};

// Decrypts the container and sends its plaintext as chunks of at most 1 MiB. Every frame before the
// first failure is sent before the error is returned; a short final piece leaves only after the end of
// the file was confirmed. On return the sender and reader are released, so the consumer sees the end of
// the channel. Errors: the header's, Kdf, AuthFailed (the first frame fails: a wrong password), Damaged
// (a later frame fails authentication, bad frames, padding, truncation, extra bytes), Io (reading,
// cancellation, BrokenPipe when the consumer is gone). Runs on the calling thread with the pool's workers.
KlnaResult<void> decrypt_klna_stream(KlnaStreamContext context);

// The same decryption with the plaintext written to `out` in order (write_all); flushing `out` is the
// caller's, after success. Shared by the stream above and the restore of a single encrypted file.
KlnaResult<void> decrypt_klna_container(Reader& reader, JobProgress& progress, std::span<const std::uint8_t> password,
                                        Writer& out);

}  // namespace brosk
