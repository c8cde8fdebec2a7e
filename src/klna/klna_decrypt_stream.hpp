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
#include "progress/job_progress.hpp"

namespace brosk {

// Memory for plaintext chunks: wiped over its whole capacity before it goes back to the heap, so a chunk
// that a failed send drops, one that the channel discards when its receiver goes, and one that the
// consumer frees all leave nothing readable behind.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    secure_wipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

// One piece of plaintext handed to the consumer, which owns it from then on.
using PlainChunk = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;
inline constexpr std::size_t klna_chunk_bytes = 1048576;

// The plaintext output of the decryption stream: collects bytes into chunks of 1 MiB and sends each full
// one. The first non-empty write sets the phase to Decrypting. A send waits while the channel is full and
// fails with BrokenPipe when the receiver is gone. Unsent plaintext is wiped when the sink goes.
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
  // Drops the sending end: the consumer sees the end of the stream once it has taken what was sent.
  void close();

 private:
  IoResult<void> send_buffer();
  Sender<PlainChunk> sender_;
  JobProgress& progress_;
  PlainChunk buffer_;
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
