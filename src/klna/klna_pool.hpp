// The frame pool: encrypts or decrypts the frames of one .klna container on several processors and
// hands them back strictly in frame order. The writer uses it with the encryption job, the readers with
// the decryption job. The caller fills slots, submits them one by one and collects finished ones; it keeps
// at most limit() frames in flight (frames_in_flight()). A pool is used by one thread, its owner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/channel.hpp"
#include "crypto/kalyna.hpp"
#include "klna/klna_error.hpp"
#include "klna/klna_frame.hpp"

namespace brosk {

enum class KlnaDirection : std::uint8_t { Encrypt, Decrypt };

// What every frame of one container shares, read-only: the stored header bytes (the start of every
// frame's associated data) and the expanded key (wiped when its last reference goes).
struct KlnaJob {
  std::vector<std::uint8_t> header_bytes;
  std::shared_ptr<const KalynaKey> key;
  KlnaDirection direction = KlnaDirection::Decrypt;
  // Tests only: called before each frame's job and may throw, to show how a failing job is reported.
  void (*fault_for_tests)(const KlnaFrame&) = nullptr;
};

// Encrypts the frame's data in place from its counter block and stores the tag over the associated data
// and the ciphertext. A failure (empty or overlong input) goes into frame.result. Allocates nothing;
// safe for concurrent use on different frames.
void encrypt_frame_job(const KlnaJob& job, KlnaFrame& frame);
// Checks the tag in constant time, then decrypts in place; a mismatch is AuthFailed in frame.result with
// the data left as ciphertext. Allocates nothing; safe for concurrent use on different frames.
void decrypt_frame_job(const KlnaJob& job, KlnaFrame& frame);
// The job of the job's direction.
void run_frame_job(const KlnaJob& job, KlnaFrame& frame);

class KlnaPool;

// Hands a filled slot (index and last flag set) to the pool. The first submission of a frame that is not
// the last starts the workers, when there is more than one; otherwise the job runs here, on the caller's
// thread. Never fails: a job's error travels in the slot's result.
void submit_klna_frame(KlnaPool& pool, KlnaFramePtr frame);
// The finished slot whose turn it is, or null. With wait false it never blocks; with wait true it blocks
// while frames are in flight. A job that threw on a worker comes back with an error in its result (the
// error of the whole operation); so does every frame still due if the workers vanished.
KlnaFramePtr next_klna_frame(KlnaPool& pool, bool wait);
// Empties a slot (its bytes wiped) and keeps it for reuse.
void recycle_klna_frame(KlnaPool& pool, KlnaFramePtr frame);
// A slot for the next frame: a recycled one, else a new one.
KlnaFramePtr take_klna_frame(KlnaPool& pool);
// Releases the job (its key is wiped once the workers are gone), stops and joins the workers (frames they
// hold are finished first), then wipes and frees every slot the pool still has. Nothing may be submitted
// afterwards. The destructor calls it; calling it twice is harmless.
void drop_klna_pool(KlnaPool& pool);

class KlnaPool {
 public:
  // The number of workers is min(processor_count(), 16), read now; no thread starts yet.
  explicit KlnaPool(std::shared_ptr<const KlnaJob> job);
  ~KlnaPool();
  KlnaPool(const KlnaPool&) = delete;
  KlnaPool& operator=(const KlnaPool&) = delete;

  unsigned workers() const { return workers_; }
  // At most this many frames in flight: twice the workers.
  std::size_t limit() const { return 2 * std::size_t(workers_); }
  // Frames submitted and not yet handed back: parked ones alone while no worker runs, else those at the
  // workers too.
  std::size_t frames_in_flight() const { return parked_.size() + (threads_.empty() ? 0 : in_flight_); }
  // Whether worker threads serve the pool.
  bool threads_running() const { return !threads_.empty(); }

 private:
  friend void submit_klna_frame(KlnaPool&, KlnaFramePtr);
  friend KlnaFramePtr next_klna_frame(KlnaPool&, bool);
  friend void recycle_klna_frame(KlnaPool&, KlnaFramePtr);
  friend KlnaFramePtr take_klna_frame(KlnaPool&);
  friend void drop_klna_pool(KlnaPool&);

  void start_workers();
  void park(KlnaFramePtr frame);

  Receiver<KlnaFramePtr> results_;
  Sender<KlnaFramePtr> jobs_;
  Receiver<KlnaFramePtr> job_source_;  // shared by the workers; lives until they are joined
  std::vector<std::thread> threads_;
  std::size_t in_flight_ = 0;
  std::vector<KlnaFramePtr> free_slots_;
  std::shared_ptr<const KlnaJob> job_;
  KlnaDirection direction_;
  unsigned workers_;
  std::map<std::uint64_t, KlnaFramePtr> parked_;
  std::uint64_t next_index_ = 0;
  bool threads_tried_ = false;
};

}  // namespace brosk
