// Argon2id at the .klna writer's cost (256 MiB, 3 passes, 1 lane) against libargon2 with the same
// parameters, in the same run; also a four-lane cost where both sides use four threads.
#include <argon2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "argon2id/argon2_block.hpp"
#include "argon2id/argon2id.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Cost {
  const char* name;
  brosk::Argon2idParams params;
};

// Finds the name by comparing the function pointer in use with the pointer for each vector
// version. A pointer that matches neither is reported as portable.
const char* compress_name() {
  const brosk::Argon2CompressFn used = brosk::argon2_compress_impl();
  if (used == brosk::argon2_compress_avx512_if_supported()) return "AVX-512";
  if (used == brosk::argon2_compress_avx2_if_supported()) return "AVX2";
  return "portable";
}

// Takes its own copy, so sorting leaves the caller's samples in run order. The list must not be
// empty. With an even count it returns the upper of the two middle values: for 4 samples, index 2
// after sorting.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  // Text that is not a number gives 0 from atoi, and the clamp turns that into 1, so median() gets
  // at least one sample.
  if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
  const Cost costs[] = {
      {"writer default (262144 KiB, t=3, p=1)", {262144, 3, 1}},
      {"four lanes (262144 KiB, t=3, p=4)", {262144, 3, 4}},
  };
  const std::array<std::uint8_t, 8> password = {'p', 'a', 's', 's', 'w', 'o', 'r', 'd'};
  std::array<std::uint8_t, 16> salt;
  // A fixed salt keeps the work and the output the same in each run. The bytes go 0, 17, 34 and so
  // on up to 15 * 17 = 255, which just fits a byte.
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i * 17);

  std::printf("brosk compression G: %s\n", compress_name());
  std::printf("%-40s %12s %12s %8s\n", "cost", "brosk ms", "libargon2 ms", "ratio");
  for (const Cost& cost : costs) {
    std::vector<double> ours, theirs;
    std::array<std::uint8_t, 32> a{}, b{};
    for (int r = 0; r < rounds; ++r) {
      // Alternate the two so that neither always runs on a warmer machine.
      auto t0 = Clock::now();
      if (!brosk::argon2id_derive(cost.params, password, salt, a)) {
        std::fprintf(stderr, "brosk derivation failed\n");
        return 1;
      }
      // t1 ends our interval and starts the peer's, so nothing else may be put between the two
      // calls without being counted in one of them.
      auto t1 = Clock::now();
      if (argon2id_hash_raw(cost.params.passes, cost.params.memory_kib, cost.params.lanes, password.data(),
                            password.size(), salt.data(), salt.size(), b.data(), b.size()) != ARGON2_OK) {
        std::fprintf(stderr, "libargon2 failed\n");
        return 1;
      }
      auto t2 = Clock::now();
      ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
      // Equal outputs show that both sides did the same derivation, without which the ratio would
      // mean nothing. The comparison comes after t2 and so is not timed.
      if (a != b) {
        std::fprintf(stderr, "outputs differ\n");
        return 1;
      }
    }
    const double o = median(ours), t = median(theirs);
    // The ratio divides the peer's median by ours: 300 ms against 200 ms prints 1.50x.
    std::printf("%-40s %12.1f %12.1f %7.2fx\n", cost.name, o, t, t / o);
  }
  std::printf("(median of %d runs; ratio = libargon2 time / brosk time, above 1 means brosk is faster)\n", rounds);
  return 0;
}
