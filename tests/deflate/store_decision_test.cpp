/*
 * Checks how a file is chosen to be stored or deflated, from the cheapest evidence to the most
 * costly. The name and size are judged first, and only a large file without a stored extension
 * goes on to have samples compressed. The sampling tests use in-memory readers whose sample
 * windows differ from the rest of the data, so a wrong window changes the answer. The last test
 * pins the ratio that turns the sampled byte counts into a decision.
 */
#include <gtest/gtest.h>

#include "core/io.hpp"
#include "deflate/store_decision.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t MiB = 1 << 20;

TEST(StoreDecision, ExtensionsAreMatchedOnTheLastComponentIgnoringAsciiCase) {
  struct Case {
    const char* name;
    bool stored;
  };
  // The text after the last dot of the last component must match as a whole: data.zip.part is
  // judged by part, and neither jpgx nor jp passes for jpg.
  const Case cases[] = {
      {"photo.JPG", true},
      {"dir/backup.tar.GZ", true},
      {"Archive.Zip", true},
      {"a\\b\\c.woff2", true},       // a backslash separates components too
      {"x.klna", true},
      {".png", false},               // the only dot is the first character
      {"dir/.png", false},
      {"data.zip.part", false},
      {"photo.jpg/readme", false},   // only the last component counts
      {"photo.jpg\\readme", false},
      {"..", false},
      {"dir/..", false},
      {"noext", false},
      {"trailing.", false},
      {"a.jpgx", false},
      {"a.jp", false},
      {"text.txt", false},
      {"k.\xC3\x84ZIP", false},      // non-ASCII bytes never fold
  };
  for (const Case& c : cases) EXPECT_EQ(has_stored_extension(c.name), c.stored) << c.name;
}

TEST(StoreDecision, AsciiCaseFoldLeavesOtherBytesAlone) {
  EXPECT_TRUE(eq_ignore_ascii_case("MkV", "mkv"));
  EXPECT_TRUE(eq_ignore_ascii_case("", ""));
  EXPECT_FALSE(eq_ignore_ascii_case("mkv", "mk"));
  // The second bytes, 0x84 and 0xA4, are 0x20 apart just like an ASCII letter pair, so a fold that
  // merely sets that bit would wrongly make them equal.
  EXPECT_FALSE(eq_ignore_ascii_case("\xC3\x84", "\xC3\xA4"));  // Ä and ä differ
  EXPECT_FALSE(eq_ignore_ascii_case("@", "`"));                // 0x40 and 0x60 are not letters
  EXPECT_FALSE(eq_ignore_ascii_case("[", "{"));
}

TEST(StoreDecision, SizeAndNameDecideBeforeAnySample) {
  struct Case {
    const char* name;
    std::uint64_t size;
    StoreDecision expected;
  };
  // The extension is tried before the size limit: small.jpg is stored despite its 10 bytes, and
  // huge.mp4 is stored without a sample. The limit itself belongs to sampling, so 1 MiB is sampled
  // and one byte less is not.
  const Case cases[] = {
      {"empty.txt", 0, StoreDecision::Store},
      {"small.jpg", 10, StoreDecision::Store},
      {"huge.mp4", 10 * MiB, StoreDecision::Store},
      {"random.bin", MiB - 1, StoreDecision::Deflate},  // below 1 MiB: never sampled
      {"big.bin", MiB, StoreDecision::Sample},
  };
  for (const Case& c : cases) EXPECT_EQ(decide_by_name_and_size(c.name, c.size), c.expected) << c.name;
}

// A file of `size` bytes that is `fill` everywhere except the three sample windows, which hold `sample`
// bytes: shows that exactly those windows are compressed.
std::vector<std::uint8_t> with_sample_windows(std::uint64_t size, bool windows_compress) {
  auto data = windows_compress ? test::random_bytes(size, 11) : std::vector<std::uint8_t>(size, 0);
  // These must be the same starts that samples_shrink uses. The middle window ends at size / 2
  // rather than being centred on it. The size must be at least twice sample_size, or the unsigned
  // subtraction wraps around.
  const std::uint64_t starts[] = {0, size / 2 - sample_size, size - sample_size};
  for (std::uint64_t start : starts) {
    auto window = windows_compress ? std::vector<std::uint8_t>(sample_size, 'a') : test::random_bytes(sample_size, start);
    std::copy(window.begin(), window.end(), data.begin() + static_cast<std::ptrdiff_t>(start));
  }
  return data;
}

TEST(StoreDecision, SamplesAtTheStartMiddleAndEndDecide) {
  auto sampler = DeflateCompressor::create(deflate_sample_level);
  ASSERT_TRUE(sampler);
  const std::uint64_t size = 4 * MiB + 12345;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    bool deflate;
  };
  const Case cases[] = {
      {"random with compressible windows", with_sample_windows(size, true), true},
      {"zeros with random windows", with_sample_windows(size, false), false},
      {"all text", test::compressible_bytes(size), true},
      {"all random", test::random_bytes(size), false},
  };
  for (const Case& c : cases) {
    MemoryReader reader(c.data);
    // Starting away from 0 shows that the windows are counted from the start of the data and that
    // the reader ends at 0, not back at 777.
    ASSERT_TRUE(reader.seek(777));
    auto decided = samples_shrink(reader, c.data.size(), *sampler);
    // The result itself only says whether sampling worked; the decision is the bool inside it,
    // checked on the next line.
    ASSERT_TRUE(decided) << c.name;
    EXPECT_EQ(*decided, c.deflate) << c.name;
    EXPECT_EQ(reader.position(), 0u) << c.name << ": the position goes back to the start";
  }
}

TEST(StoreDecision, AFileThatShrankSinceItWasListedIsDeflated) {
  // Nothing could be sampled: no evidence against compressing.
  auto sampler = DeflateCompressor::create(deflate_sample_level);
  ASSERT_TRUE(sampler);
  std::vector<std::uint8_t> nothing;
  MemoryReader reader(nothing);
  // The listed 8 MiB places the later windows far beyond the end of the empty reader. Reading
  // nothing there is no error.
  auto decided = samples_shrink(reader, 8 * MiB, *sampler);
  ASSERT_TRUE(decided);
  EXPECT_TRUE(*decided);
}

TEST(StoreDecision, NinetyEightPercentIsTheBoundary) {
  struct Case {
    std::uint64_t in, out;
    bool deflate;
  };
  // 98% of 196608 is 192675.84, so 192675 still counts as shrinking and 192676 does not. Exactly
  // 98%, as in 49 of 50, is enough, and 0 of 0 means deflate.
  const Case cases[] = {{0, 0, true}, {100, 98, true}, {100, 99, false}, {196608, 192675, true},
                        {196608, 192676, false}, {50, 49, true}, {50, 50, false}};
  for (const Case& c : cases) EXPECT_EQ(samples_say_deflate(c.in, c.out), c.deflate) << c.in << " " << c.out;
}

}  // namespace
}  // namespace brosk
