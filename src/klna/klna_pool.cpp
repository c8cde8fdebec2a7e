/*
 * Runs the cipher and tag work of frames on worker threads, or on the owner's thread when none
 * run, and restores frame order afterwards. A submitted slot travels through the job channel to a
 * worker and back through the result channel; the owner then parks it by index until its turn
 * comes. The job is shared read-only, while the parked frames, the free slots and the counters are
 * touched by the owner alone, so they need no lock. Indexes must run from 0 without gaps or
 * repeats, because frames are handed back by counting up.
 */
#include "klna/klna_pool.hpp"

#include <algorithm>
#include <system_error>

#include "core/thread_edge.hpp"
#include "core/wipe.hpp"
#include "crypto/kalyna_ctr_gmac.hpp"
#include "klna/klna_format.hpp"
#include "locales/localized.hpp"
#include "platform/system_info.hpp"
#include "platform/threads.hpp"

namespace brosk {

namespace {

constexpr unsigned max_workers = 16;
// The tag is computed with both lengths in bits, held in 64 bits: 2^61 bytes times 8 would be 2^64
// and wrap to 0.
constexpr std::uint64_t max_job_part_bytes = std::uint64_t(1) << 61;

// The error of a frame whose job threw: it fails the whole operation instead of passing for a good frame.
KlnaError worker_failure_error(KlnaDirection direction) {
  // The kind depends on the direction: a failed encryption is Io, so write_klna_plaintext can pass
  // its IoError on directly, while a failed decryption counts as damage to the container.
  if (direction == KlnaDirection::Decrypt)
    return KlnaError::damaged(localized("збій потоку розшифрування", "decryption thread failed"));
  return KlnaError::io(IoError(IoErrorKind::Other, localized("збій потоку стискання", "compression thread failed")));
}

// The associated data of the frame in `ad`; false (with the frame's result set) when the job may not run.
bool prepare_frame(const KlnaJob& job, KlnaFrame& frame, std::array<std::uint8_t, klna_max_frame_ad_bytes>& ad,
                   std::size_t& ad_length) {
  // The 10 bytes are the index (8), the flag and 0x80. A header of 1078 bytes would just fill the
  // 1088-byte buffer; the writer's 38-byte header needs 48, padded to 64. The test must come
  // before write_frame_ad, which writes into that fixed buffer.
  if (job.header_bytes.size() > klna_max_frame_ad_bytes - 10) {
    frame.result = frame_job_error(FrameJobFailure::TooLong);
    return false;
  }
  ad_length = write_frame_ad(job.header_bytes, frame.index, frame.last, ad);
  if (ad_length == 0 && frame.data.empty()) {
    frame.result = frame_job_error(FrameJobFailure::EmptyInput);
    return false;
  }
  if (ad_length >= max_job_part_bytes || frame.data.size() >= max_job_part_bytes) {
    frame.result = frame_job_error(FrameJobFailure::TooLong);
    return false;
  }
  return true;
}

void klna_worker_main(Receiver<KlnaFramePtr>& source, Sender<KlnaFramePtr> results,
                      std::shared_ptr<const KlnaJob> job) {
  run_at_thread_edge(
      [&] {
        set_current_thread_name("brosk-klna");
        lower_current_thread_priority();
        while (auto received = source.receive()) {
          KlnaFramePtr frame = std::move(*received);
          // An exception stays with its frame, so the slot still returns to the owner, in_flight_
          // stays right and the worker goes on to the next frame.
          try {
            run_frame_job(*job, *frame);
          } catch (...) {
            frame->failure = std::current_exception();
          }
          if (!results.send(std::move(frame))) return;  // the pool is gone; the frame was released
        }
      },
      [] {});
}

}  // namespace

void encrypt_frame_job(const KlnaJob& job, KlnaFrame& frame) {
  std::array<std::uint8_t, klna_max_frame_ad_bytes> ad;
  std::size_t ad_length = 0;
  if (!prepare_frame(job, frame, ad, ad_length)) return;
  KalynaBlock counter = frame_counter_block(frame.index);
  // Encryption comes first because the tag covers the ciphertext; decrypt_frame_job relies on this
  // order when it checks the tag before it touches the data.
  kalyna_ctr_xor(*job.key, counter, frame.data.span());
  const auto ad_bytes = std::span<const std::uint8_t>(ad.data(), ad_length);
  frame.tag = kalyna_gmac(*job.key, ad_bytes, frame.data.span(), 8 * std::uint64_t(ad_length),
                          8 * std::uint64_t(frame.data.size()));
  secure_wipe(std::span(counter));
}

void decrypt_frame_job(const KlnaJob& job, KlnaFrame& frame) {
  std::array<std::uint8_t, klna_max_frame_ad_bytes> ad;
  std::size_t ad_length = 0;
  if (!prepare_frame(job, frame, ad, ad_length)) return;
  const auto ad_bytes = std::span<const std::uint8_t>(ad.data(), ad_length);
  KalynaBlock computed = kalyna_gmac(*job.key, ad_bytes, frame.data.span(), 8 * std::uint64_t(ad_length),
                                     8 * std::uint64_t(frame.data.size()));
  // Constant time: every byte is compared, with no early exit.
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < computed.size(); ++i) difference |= computed[i] ^ frame.tag[i];
  secure_wipe(std::span(computed));
  // The job stops before the keystream is applied, so unauthenticated plaintext is not produced.
  if (difference != 0) {
    frame.result = frame_job_error(FrameJobFailure::TagMismatch);
    return;
  }
  KalynaBlock counter = frame_counter_block(frame.index);
  kalyna_ctr_xor(*job.key, counter, frame.data.span());
  secure_wipe(std::span(counter));
}

void run_frame_job(const KlnaJob& job, KlnaFrame& frame) {
  if (job.fault_for_tests) job.fault_for_tests(frame);
  if (job.direction == KlnaDirection::Encrypt) encrypt_frame_job(job, frame);
  else decrypt_frame_job(job, frame);
}

KlnaPool::KlnaPool(std::shared_ptr<const KlnaJob> job)
    : job_(std::move(job)),
      direction_(job_->direction),
      workers_(std::clamp(processor_count(), 1u, max_workers)) {}

KlnaPool::~KlnaPool() { drop_klna_pool(*this); }

void KlnaPool::start_workers() {
  auto [job_sender, job_receiver] = make_channel<KlnaFramePtr>(0);
  auto [result_sender, result_receiver] = make_channel<KlnaFramePtr>(0);
  jobs_ = std::move(job_sender);
  job_source_ = std::move(job_receiver);
  results_ = std::move(result_receiver);
  for (unsigned i = 0; i < workers_; ++i) {
    try {
      // The workers share one job receiver by reference, which the pool must keep alive until they
      // are joined. Each gets its own copy of the result sender, and the local one goes when this
      // method returns, so the result channel has no sender left once all the workers have ended.
      threads_.emplace_back(klna_worker_main, std::ref(job_source_), result_sender, job_);
    } catch (const std::system_error&) {
      break;  // fewer workers, or none: the threads started so far serve the pool
    }
  }
  // With no thread started, the empty threads_ sends this and all later frames down the path that
  // runs on the caller's thread; threads_tried_ prevents another attempt.
  if (threads_.empty()) {
    jobs_.close();
    job_source_.close();
    results_.close();
  }
}

void KlnaPool::park(KlnaFramePtr frame) {
  // Turns the exception into a result here, on the owner's side, so that callers need to test only
  // result.
  if (frame->failure) frame->result = worker_failure_error(direction_);
  const std::uint64_t index = frame->index;
  parked_[index] = std::move(frame);
}

void submit_klna_frame(KlnaPool& pool, KlnaFramePtr frame) {
  // A container whose only frame is the last one starts no threads. Once workers run, the last
  // frame goes to them like the others.
  if (!pool.threads_tried_ && pool.workers_ > 1 && frame->last == 0) {
    pool.threads_tried_ = true;
    pool.start_workers();
  }
  if (!pool.threads_.empty()) {
    // The job queue's receiver lives in the pool until the workers are joined, so this cannot fail.
    if (pool.jobs_.send(std::move(frame))) ++pool.in_flight_;
    while (auto finished = pool.results_.try_receive()) {
      --pool.in_flight_;
      pool.park(std::move(*finished));
    }
    return;
  }
  try {
    run_frame_job(*pool.job_, *frame);
  } catch (...) {
    frame->failure = std::current_exception();
  }
  pool.park(std::move(frame));
}

KlnaFramePtr next_klna_frame(KlnaPool& pool, bool wait) {
  for (;;) {
    // If frame 2 finishes before 0 and 1, it waits in parked_ while next_index_ is 0; the loop
    // goes on collecting until 0 turns up, and 2 is released after 1.
    if (auto it = pool.parked_.find(pool.next_index_); it != pool.parked_.end()) {
      KlnaFramePtr frame = std::move(it->second);
      pool.parked_.erase(it);
      ++pool.next_index_;
      return frame;
    }
    if (pool.threads_.empty() || pool.in_flight_ == 0) return nullptr;
    auto finished = wait ? pool.results_.receive() : pool.results_.try_receive();
    if (!finished) {
      if (!wait) return nullptr;
      // Every worker ended while frames were out: those frames are lost, which fails the operation.
      pool.in_flight_ = 0;
      // A substitute slot takes the missing frame's turn and carries the error; a null here would
      // look like the normal end of the frames.
      KlnaFramePtr frame = make_klna_frame();
      frame->index = pool.next_index_++;
      frame->result = worker_failure_error(pool.direction_);
      return frame;
    }
    --pool.in_flight_;
    pool.park(std::move(*finished));
  }
}

void recycle_klna_frame(KlnaPool& pool, KlnaFramePtr frame) {
  frame->empty();
  pool.free_slots_.push_back(std::move(frame));
}

KlnaFramePtr take_klna_frame(KlnaPool& pool) {
  if (pool.free_slots_.empty()) return make_klna_frame();
  KlnaFramePtr frame = std::move(pool.free_slots_.back());
  pool.free_slots_.pop_back();
  return frame;
}

void drop_klna_pool(KlnaPool& pool) {
  pool.job_.reset();  // with the workers' references gone below, this wipes the key now
  if (!pool.threads_.empty()) {
    // Closing the job channel ends the workers' receive loops, without which join would not
    // return. The result channel stays open until they are joined, so that frames being finished
    // can still be sent.
    pool.jobs_.close();
    for (std::thread& thread : pool.threads_) thread.join();
    pool.threads_.clear();
    pool.results_.close();  // frames still queued there are wiped and freed
    pool.job_source_.close();
  }
  pool.in_flight_ = 0;
  pool.parked_.clear();
  pool.free_slots_.clear();
}

}  // namespace brosk
