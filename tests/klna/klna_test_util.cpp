/*
 * Feeds a container from memory through decrypt_klna_stream while a second thread collects the
 * chunks from a bounded channel. TestReader supplies the bytes with optional interruptions and a
 * callback, and run_stream joins the consumer before it reads what that thread gathered.
 */
#include "klna_test_util.hpp"

#include <algorithm>
#include <cstring>

#include "container_builder.hpp"

namespace brosk::test {

IoResult<std::size_t> TestReader::read(std::span<std::uint8_t> buf) {
  ++reads_;
  // A failed read consumes no bytes, so a retry continues at the same position; with 3, reads 3, 6
  // and 9 fail.
  if (interrupt_every_ != 0 && reads_ % interrupt_every_ == 0) return io_fail(IoErrorKind::Interrupted, "interrupted");
  if (pos_ >= mark_ && action_) {
    // Cleared before the call, so the action runs once and may itself set a new one.
    auto action = std::move(action_);
    action_ = nullptr;
    action();
  }
  const std::size_t n = std::min({buf.size(), bytes_.size() - pos_, piece_});
  if (n != 0) std::memcpy(buf.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

std::vector<std::uint8_t> StreamRun::joined() const {
  std::vector<std::uint8_t> all;
  for (const auto& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
  return all;
}

StreamRun run_stream(std::vector<std::uint8_t> container, const StreamOptions& options) {
  return within(std::chrono::seconds(120), [&] {
    auto progress = std::make_shared<JobProgress>();
    auto reader = std::make_unique<TestReader>(std::move(container));
    if (options.prepare) options.prepare(*reader, *progress);
    auto [sender, receiver] = make_channel<PlainChunk>(8);
    std::vector<PlainChunk> chunks;
    std::thread consumer([&chunks, &options, receiver = std::move(receiver)]() mutable {
      while (chunks.size() < options.stop_after_chunks) {
        auto chunk = receiver.receive();
        if (!chunk) return;
        chunks.push_back(std::move(*chunk));
      }
      // Closing early shows the sender that its consumer has gone.
      receiver.close();
    });
    KlnaStreamContext context{std::move(sender), progress, std::move(reader), bytes_of(options.password)};
    StreamRun run{decrypt_klna_stream(std::move(context)), {}, 0};
    consumer.join();
    run.chunks = std::move(chunks);
    run.phase = progress->phase_value();
    return run;
  });
}

}  // namespace brosk::test
