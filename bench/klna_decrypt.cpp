// Decryption of a .klna container through the frame pool and the chunk channel, with one processor and
// with all of them (up to the pool's 16 workers), against the bare frame job on one core. Key derivation
// is excluded: its time with the container's (small) cost is measured alone and subtracted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "argon2id/argon2id.hpp"
#include "core/channel.hpp"
#include "crypto/kalyna.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "klna/klna_format.hpp"
#include "klna/klna_pool.hpp"
#include "platform/system_info.hpp"

namespace {

using namespace brosk;

// This should stay a whole multiple of klna_frame_plain_bytes: the frame count is rounded down,
// while the throughput is worked out from the full figure.
constexpr std::size_t content_bytes = 64u << 20;
constexpr KdfParams bench_kdf{8, 1, 1};
const std::vector<std::uint8_t> password{'b', 'e', 'n', 'c', 'h'};
constexpr std::array<std::uint8_t, 16> salt{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};

// Derives afresh on every call, which derivation_seconds() relies on. The header is built from the
// same cost and salt, so decryption can reach this key from the password alone.
std::shared_ptr<const KalynaKey> bench_key() {
  std::array<std::uint8_t, 32> raw{};
  (void)argon2id_derive({bench_kdf.memory_kib, bench_kdf.passes, bench_kdf.lanes}, password, salt, raw);
  auto key = std::make_shared<KalynaKey>();
  kalyna_expand_key(raw, *key);
  return key;
}

// A container of content_bytes pseudo-random bytes, sealed with the pool's encryption job.
const std::vector<std::uint8_t>& container() {
  // Built once, on the first call, which the benchmarks make before their timed loops.
  static const std::vector<std::uint8_t> bytes = [] {
    KlnaHeader header = build_klna_header(bench_kdf, salt);
    auto job = std::make_shared<KlnaJob>();
    job->header_bytes = header.header_bytes;
    job->key = bench_key();
    job->direction = KlnaDirection::Encrypt;
    std::vector<std::uint8_t> out = header.header_bytes;
    KlnaPool pool(job);
    auto emit = [&](KlnaFramePtr frame) {
      // A frame is stored as one flag byte, four length bytes with the lowest first, the data and
      // the tag. A length of 0x1234 becomes 34 12 00 00. No index is stored, so frames must be
      // appended in index order.
      out.push_back(frame->last);
      const auto length = static_cast<std::uint32_t>(frame->data.size());
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
      out.insert(out.end(), frame->data.span().begin(), frame->data.span().end());
      out.insert(out.end(), frame->tag.begin(), frame->tag.end());
      // The frame goes back to the pool only after its data and tag have been copied out.
      recycle_klna_frame(pool, std::move(frame));
    };
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    const std::size_t frames = content_bytes / klna_frame_plain_bytes;
    for (std::size_t i = 0; i < frames; ++i) {
      KlnaFramePtr frame = take_klna_frame(pool);
      frame->data.resize(klna_frame_plain_bytes);
      for (std::size_t b = 0; b < klna_frame_plain_bytes; ++b) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        frame->data[b] = static_cast<std::uint8_t>(x);
      }
      frame->index = i;
      frame->last = i + 1 == frames;
      // Padding follows the fill and comes before sealing. The stored length is read from the
      // finished frame, so it reflects what padding did to the size.
      if (frame->last) pad_last_frame(frame->data);
      // After each submission the loop below collects finished frames, and asks to wait only when
      // the frames in flight have reached the pool's limit. The loop after it waits until none is
      // left.
      submit_klna_frame(pool, std::move(frame));
      while (KlnaFramePtr done = next_klna_frame(pool, pool.frames_in_flight() >= pool.limit())) emit(std::move(done));
    }
    while (KlnaFramePtr done = next_klna_frame(pool, true)) emit(std::move(done));
    return out;
  }();
  return bytes;
}

// Median time of the key derivation alone, in seconds.
double derivation_seconds() {
  static const double seconds = [] {
    std::vector<double> runs;
    for (int i = 0; i < 51; ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(bench_key());
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(runs.begin(), runs.end());
    // Of 51 sorted runs this is number 26, with 25 on either side, so a few slow runs do not shift
    // it.
    return runs[runs.size() / 2];
  }();
  return seconds;
}

void brosk_klna_decrypt(benchmark::State& state) {
  const auto& bytes = container();
  const double kdf = derivation_seconds();
  // Set after the container and the derivation time are ready, so neither is made under the
  // reduced count.
  set_processor_count_override(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    auto [sender, receiver] = make_channel<PlainChunk>(8);
    // Decryption runs on this thread, so another one has to empty the channel meanwhile and must
    // start first.
    std::thread consumer([receiver = std::move(receiver)]() mutable {
      while (auto chunk = receiver.receive()) benchmark::DoNotOptimize(chunk->data());
    });
    auto progress = std::make_shared<JobProgress>();
    const auto start = std::chrono::steady_clock::now();
    // The sender is moved into the request because the consumer stops only when receive() yields
    // nothing. join() would hang if a sender stayed alive here.
    auto result = decrypt_klna_stream({std::move(sender), progress, std::make_unique<MemoryReader>(bytes), password});
    consumer.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result) state.SkipWithError(display_klna_error(result.error()).c_str());
    // With 50 ms elapsed and 2 ms of derivation, 48 ms are reported. The lower bound keeps the
    // time positive if the derivation measured longer than the whole run.
    state.SetIterationTime(std::max(elapsed - kdf, 1e-9));
  }
  set_processor_count_override(0);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content_bytes));
}

// The frame job alone on one core over the same frames: the ceiling for one worker.
void brosk_frame_job_one_core(benchmark::State& state) {
  const auto& bytes = container();
  auto job = std::make_shared<KlnaJob>();
  // The first 38 bytes are the container's header. The same number is the offset of the first
  // frame below, so the two must change together.
  job->header_bytes.assign(bytes.begin(), bytes.begin() + 38);
  job->key = bench_key();
  KlnaFrame frame;
  const std::size_t frames = content_bytes / klna_frame_plain_bytes;
  for (auto _ : state) {
    std::size_t at = 38;
    for (std::size_t i = 0; i < frames; ++i) {
      frame.empty();
      frame.last = bytes[at];
      // The last byte is widened before its shift, because a value of 0x80 or more would reach the
      // sign bit of an int.
      const std::size_t length = bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 | std::size_t(bytes[at + 4]) << 24;
      frame.data.resize(length);
      // The container is shared and const, so the job gets a copy. The time for copying counts in
      // this result.
      std::copy_n(bytes.begin() + at + 5, length, frame.data.data());
      std::copy_n(bytes.begin() + at + 5 + length, 32, frame.tag.begin());
      frame.index = i;
      decrypt_frame_job(*job, frame);
      if (frame.result) state.SkipWithError("frame job failed");
      // Steps over flag, length, data and tag: a frame with 100 data bytes takes 137.
      at += 5 + length + 32;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content_bytes));
}

// Read before main() starts, so no override is in force yet. With 32 processors this gives 16,
// with 4 it gives 4.
const unsigned all_processors = std::min(processor_count(), 16u);

// Manual time is needed for the subtraction to count. It also adds /manual_time to the name, which
// main() has to spell out.
BENCHMARK(brosk_klna_decrypt)->Name("klna_decrypt/processors")->Arg(1)->Arg(all_processors)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(brosk_frame_job_one_core)->Name("frame_job_one_core")->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // With repetitions, the median stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto it = run.counters.find("bytes_per_second");
      // Repetitions and their median share a run name. The median is reported after them, so plain
      // assignment lets it replace their values.
      if (!run.error_occurred && it != run.counters.end()) throughput[run.run_name.str()] = it->second.value;
    }
  }
  std::map<std::string, double> throughput;
};

void print_ratio(const RatioReporter& reporter, const std::string& ours, const std::string& base) {
  const auto a = reporter.throughput.find(ours), b = reporter.throughput.find(base);
  if (a == reporter.throughput.end() || b == reporter.throughput.end()) return;
  std::printf("%-40s %8.1f MiB/s  vs  %-40s %8.1f MiB/s  ratio %.2f\n", ours.c_str(), a->second / 1048576.0,
              base.c_str(), b->second / 1048576.0, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string one = "klna_decrypt/processors/1/manual_time";
  const std::string all = "klna_decrypt/processors/" + std::to_string(all_processors) + "/manual_time";
  std::printf("\n.klna decryption of %zu MiB (key derivation excluded, %.3f ms subtracted per run):\n",
              content_bytes >> 20, derivation_seconds() * 1000);
  // The first ratio shows how decryption scales with processors, the second what the pool and
  // channel cost against the bare job.
  print_ratio(reporter, all, one);
  print_ratio(reporter, one, "frame_job_one_core");
  benchmark::Shutdown();
}
