// Kalyna-256 on one core: our counter mode + tag (as a .klna frame job does it) against Crypto++'s
// Kalyna-256 encryption (ECB and CTR) over the same buffer, with the ratios printed at the end.
#include <benchmark/benchmark.h>
#include <crypto++/kalyna.h>
#include <crypto++/modes.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "crypto/gf256_mul.hpp"
#include "crypto/kalyna_ctr_gmac.hpp"

namespace {

using namespace brosk;

// Ours and Crypto++ both expand this one fixed key, so the two sides differ in code and not in
// key.
constexpr std::uint8_t raw_key[32] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                      16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// A xorshift generator with a fixed start fills the buffer, so equal sizes give equal bytes on
// both sides. The start must not be zero, since xorshift would then yield zeros for ever.
std::vector<std::uint8_t> buffer_of(std::size_t size) {
  std::vector<std::uint8_t> data(size);
  std::uint64_t x = 0x9E3779B97F4A7C15u;
  for (auto& b : data) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = static_cast<std::uint8_t>(x);
  }
  return data;
}

// One frame job: counter mode over the buffer, then the tag over 64 bytes of associated data and it.
void ours_ctr_and_tag(benchmark::State& state, bool portable) {
  KalynaKey key;
  kalyna_expand_key(std::span<const std::uint8_t, 32>(raw_key), key);
  auto data = buffer_of(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> ad(64, 0x80);
  KalynaBlock iv{};
  // The override is set outside any object, so it outlasts this function. It is put back to false
  // after the loop, or the portable path would leak into benchmarks that run later.
  set_gf256_portable_override(portable);
  for (auto _ : state) {
    kalyna_ctr_xor(key, iv, data);
    // The tag comes second because it covers the bytes that counter mode has just written in
    // place. Lengths go in as bits: 64 bytes of associated data are 512.
    KalynaBlock tag = kalyna_gmac(key, ad, data, 8 * ad.size(), 8 * data.size());
    benchmark::DoNotOptimize(tag);
    benchmark::ClobberMemory();
    // With an unchanged IV the next pass would XOR the same keystream and turn the buffer back
    // into its earlier content.
    ++iv[0];
  }
  set_gf256_portable_override(false);
  // Counts the buffer alone, not the 64 associated bytes. RatioReporter reads the bytes_per_second
  // counter that this call produces.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void ours_ctr_only(benchmark::State& state) {
  KalynaKey key;
  kalyna_expand_key(std::span<const std::uint8_t, 32>(raw_key), key);
  auto data = buffer_of(static_cast<std::size_t>(state.range(0)));
  KalynaBlock iv{};
  for (auto _ : state) {
    kalyna_ctr_xor(key, iv, data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// The loop leaves the data as it is, so keeping the tag alive is enough to stop the work from
// being removed.
void ours_tag_only(benchmark::State& state) {
  KalynaKey key;
  kalyna_expand_key(std::span<const std::uint8_t, 32>(raw_key), key);
  auto data = buffer_of(static_cast<std::size_t>(state.range(0)));
  std::vector<std::uint8_t> ad(64, 0x80);
  for (auto _ : state) {
    KalynaBlock tag = kalyna_gmac(key, ad, data, 8 * ad.size(), 8 * data.size());
    benchmark::DoNotOptimize(tag);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// ECB takes no IV and CTR needs one of a block's length, here 32 bytes. ECB also needs whole
// blocks, which both registered sizes are.
template <class Mode>
void cryptopp_encrypt(benchmark::State& state) {
  typename Mode::Encryption cipher;
  const std::uint8_t iv[32] = {};
  if constexpr (std::is_same_v<Mode, CryptoPP::ECB_Mode<CryptoPP::Kalyna256>>) {
    cipher.SetKey(raw_key, sizeof raw_key);
  } else {
    cipher.SetKeyWithIV(raw_key, sizeof raw_key, iv, sizeof iv);
  }
  auto data = buffer_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    cipher.ProcessData(data.data(), data.data(), data.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// main() looks results up by names that end in these sizes, written out as 1048576 and 16777216.
// Change a size here and there together, or its ratio line silently disappears.
constexpr std::int64_t frame_bytes = 1 << 20;
constexpr std::int64_t large = 16 << 20;

// BENCHMARK_CAPTURE joins function, case and argument into the name, as in
// ours_ctr_and_tag/brosk_ctr_tag/1048576. The registrations with Name() drop the function part.
BENCHMARK_CAPTURE(ours_ctr_and_tag, brosk_ctr_tag, false)->Arg(frame_bytes)->Arg(large);
BENCHMARK_CAPTURE(ours_ctr_and_tag, brosk_ctr_tag_portable, true)->Arg(frame_bytes);
BENCHMARK(ours_ctr_only)->Name("brosk_ctr_only")->Arg(frame_bytes);
BENCHMARK(ours_tag_only)->Name("brosk_tag_only")->Arg(frame_bytes);
BENCHMARK(cryptopp_encrypt<CryptoPP::ECB_Mode<CryptoPP::Kalyna256>>)
    ->Name("cryptopp_kalyna256_ecb")
    ->Arg(frame_bytes)
    ->Arg(large);
BENCHMARK(cryptopp_encrypt<CryptoPP::CTR_Mode<CryptoPP::Kalyna256>>)
    ->Name("cryptopp_kalyna256_ctr")
    ->Arg(frame_bytes)
    ->Arg(large);

// Keeps each benchmark's best throughput over its repetitions, so that the ratios printed after the usual
// table compare the two sides at their best even on a busy machine.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      // Aggregates such as the mean or the standard deviation arrive here too and must not compete
      // with real runs for the best value.
      if (run.error_occurred || run.run_type != Run::RT_Iteration || it == run.counters.end()) continue;
      // Repetitions share one run name, so they meet in one entry, which starts at 0.
      double& best = throughput[run.run_name.str()];
      best = std::max(best, it->second.value);
    }
  }
  std::map<std::string, double> throughput;
};

// Prints nothing if either side has no result, for example when a filter left it out. A ratio
// above 1 means ours is faster.
void print_ratio(const RatioReporter& reporter, const std::string& ours, const std::string& peer) {
  const auto a = reporter.throughput.find(ours), b = reporter.throughput.find(peer);
  if (a == reporter.throughput.end() || b == reporter.throughput.end()) return;
  std::printf("%-44s %8.1f MiB/s  vs  %-32s %8.1f MiB/s  ratio %.2f\n", ours.c_str(), a->second / 1048576.0,
              peer.c_str(), b->second / 1048576.0, a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
  // Unless told otherwise: five rounds, ours and the peer's interleaved, so that both see the same load.
  std::vector<char*> args(argv, argv + argc);
  // The argument list holds pointers into these strings, so they must be named variables that live
  // through Initialize().
  std::string repetitions = "--benchmark_repetitions=5", interleave = "--benchmark_enable_random_interleaving=true";
  if (argc == 1) {
    args.push_back(repetitions.data());
    args.push_back(interleave.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nOne core, Kalyna-256, best of each (carry-less multiply %s):\n",
              brosk::gf256_uses_clmul() ? "on" : "off");
  // The counter-mode-only line stands outside this loop because that benchmark is registered for 1
  // MiB alone.
  for (const std::string size : {"1048576", "16777216"}) {
    print_ratio(reporter, "ours_ctr_and_tag/brosk_ctr_tag/" + size, "cryptopp_kalyna256_ecb/" + size);
    print_ratio(reporter, "ours_ctr_and_tag/brosk_ctr_tag/" + size, "cryptopp_kalyna256_ctr/" + size);
  }
  print_ratio(reporter, "brosk_ctr_only/1048576", "cryptopp_kalyna256_ecb/1048576");
  benchmark::Shutdown();
}
