// Damaged archives: corpus files cut short, with bytes flipped and with size fields blown up. Every run
// must end with a result (never a crash or hang) and allocate nothing near the dictionary cap's size
// unless the archive's own dictionary asks for it. Run under ASan and UBSan by the sanitizer build.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "rar_test_helpers.hpp"

// The replacement allocation functions below pair malloc with free throughout.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<std::size_t> largest_allocation{0};
}  // namespace

void* operator new(std::size_t size) {
  std::size_t seen = largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace brosk::test {
namespace {

// The reader's own buffers: the 8 MiB signature scan, a 2 MiB header, 4 MiB filter blocks, and the
// dictionary, which the cap below holds to 64 MiB.
constexpr std::uint64_t output_cap = 64 << 20;
constexpr std::size_t allowed_allocation = (64 << 20) + (1 << 20);

struct Sample {
  const char* file;
  const char* password;
  // Encrypted samples pay a key derivation per run, so they get fewer runs; the old ciphers derive
  // nothing worth the name.
  bool cheap_key = false;
};

constexpr Sample samples[] = {
    {"libarchive/test_read_format_rar5_compressed.rar", nullptr},
    {"libarchive/test_read_format_rar5_multiple_files_solid.rar", nullptr},
    {"libarchive/test_read_format_rar5_arm.rar", nullptr},
    {"libarchive/test_read_format_rar5_blake2.rar", nullptr},
    {"junrar/rar5filters/rar5-delta.rar", nullptr},
    {"junrar/rar5filters/rar5-e8e9.rar", nullptr},
    {"rarfile/rar5-hpsw.rar", "password"},
    {"rarfile/rar5-psw.rar", "password"},
    {"libarchive/test_read_format_rar_filter.rar", nullptr},
    {"junrar/solid/rar4-solid.rar", nullptr},
    {"junrar/audio/BoatModernEnglish-audio-text-unpack20.rar", nullptr},
    {"junrar/rar20-password-compressed.rar", "password", true},
    // RAR 1.5 compression; the RAR 1.3/1.4 format, solid, with and without the 1.3 cipher.
    {"junrar/audio/BoatModernEnglish-regular-unpack15-dos.rar", nullptr},
    {"sharpcompress/Archives/Rar15.rar", nullptr},
    {"junrar/rar15-password-compressed.rar", "password", true},
    {"junrar/rar14-solid.rar", nullptr},
    {"junrar/rar14-solid-password.rar", "password", true},
    {"junrar/rar14-password-stored.rar", "password", true},
};

void run_damaged(const std::vector<std::uint8_t>& bytes, const char* password) {
  largest_allocation = 0;
  const RarRun run = run_rar(bytes, password ? std::optional<std::string>(password) : std::nullopt, output_cap);
  (void)run;
  EXPECT_LE(largest_allocation.load(), allowed_allocation);
}

TEST(RarMutation, TruncatedFlippedAndHugeSizesEndCleanly) {
  BROSK_REQUIRE_RAR_CORPUS();
  std::mt19937 rng(27);
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    const auto original = read_file(rar_corpus() / s.file);
    const bool slow = s.password && !s.cheap_key;
    const std::size_t cuts = slow ? 8 : 48;
    for (std::size_t cut = 0; cut < original.size(); cut += std::max<std::size_t>(1, original.size() / cuts))
      run_damaged(std::vector<std::uint8_t>(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(cut)),
                  s.password);
    const int flips = slow ? 12 : 120;
    for (int i = 0; i < flips; ++i) {
      auto bytes = original;
      bytes[rng() % bytes.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
      run_damaged(bytes, s.password);
    }
    // A run of 0xFF bytes reads as the largest sizes and counts a vint or a fixed field can hold.
    for (int i = 0; i < flips / 3; ++i) {
      auto bytes = original;
      const std::size_t at = rng() % bytes.size();
      for (std::size_t k = at; k < std::min(bytes.size(), at + 1 + rng() % 9); ++k) bytes[k] = 0xFF;
      run_damaged(bytes, s.password);
    }
  }
}

}  // namespace
}  // namespace brosk::test
