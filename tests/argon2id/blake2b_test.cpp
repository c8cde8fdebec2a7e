/*
 * Checks BLAKE2b and the variable-length hash H' built on it against a stored digest and against
 * digests that Python computes during the test. Both sides build the same input bytes from one
 * formula, so only the digests travel as text. The remaining tests compare the hash with itself,
 * fed whole, in parts or in small updates, and check that bad digest lengths abort.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "argon2id/argon2_block.hpp"
#include "argon2id/blake2b.hpp"
#include "test_util.hpp"

namespace brosk {
namespace {

using test::to_hex;

// The Python scripts repeat this formula with & 255, so change both together. The cast keeps the
// low eight bits: i = 36 gives 255 and i = 37 gives 262, stored as 6.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

// Lengths around the 128-byte block edge, where the final-flag rule matters.
const std::size_t input_lengths[] = {0, 1, 63, 64, 127, 128, 129, 255, 256, 257, 1000};
const std::size_t digest_sizes[] = {1, 16, 31, 32, 33, 48, 63, 64};

TEST(Blake2b, KnownAnswer) {
  const auto lines = test::vector_lines("blake2b.txt");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].substr(0, 4), "abc=");
  const std::uint8_t abc[] = {'a', 'b', 'c'};
  std::uint8_t out[64];
  blake2b_hash(out, {ByteView(abc)});
  // to_hex writes lower-case digits, so the vector file has to as well.
  EXPECT_EQ(to_hex(out, 64), lines[0].substr(4));
}

// Python's hashlib is an independent BLAKE2b; one script prints the digests for every case.
TEST(Blake2b, MatchesHashlibAcrossBlockEdgesAndDigestSizes) {
  BROSK_REQUIRE_TOOL("python3");
  std::ostringstream script;
  script << "import hashlib\n"
            "for n in [";
  for (std::size_t n : input_lengths) script << n << ",";
  script << "]:\n  d = bytes((i * 7 + 3) & 255 for i in range(n))\n  for s in [";
  for (std::size_t s : digest_sizes) script << s << ",";
  script << "]:\n    print(hashlib.blake2b(d, digest_size=s).hexdigest())\n";
  const auto run = test::run_tool({"python3", "-c", script.str()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::istringstream expected(run.output);
  // Lines are matched to cases by position alone, so these loops must nest as in the script: 11
  // lengths times 8 sizes, 88 lines. If the output runs short, want stays empty and the comparison
  // fails.
  for (std::size_t n : input_lengths) {
    const auto data = pattern(n);
    for (std::size_t s : digest_sizes) {
      std::string want;
      std::getline(expected, want);
      std::vector<std::uint8_t> out(s);
      blake2b_hash(out, {ByteView(data)});
      EXPECT_EQ(to_hex(out), want) << "length " << n << " digest " << s;
    }
  }
}

TEST(Blake2b, PartsHashLikeTheirConcatenation) {
  const auto data = pattern(300);
  std::uint8_t whole[64];
  blake2b_hash(whole, {ByteView(data)});
  // Cuts that put a part boundary on, before and after the 128-byte edge, and empty parts between.
  const std::size_t cuts[][2] = {{0, 0}, {128, 128}, {127, 129}, {1, 256}, {128, 256}, {300, 300}};
  for (const auto& cut : cuts) {
    const ByteView d(data);
    std::uint8_t parts[64];
    // The cut {127, 129} hashes parts of 127, 0, 2 and 171 bytes, so the two-byte part straddles
    // the block edge.
    blake2b_hash(parts, {d.subspan(0, cut[0]), ByteView(), d.subspan(cut[0], cut[1] - cut[0]), d.subspan(cut[1])});
    EXPECT_EQ(to_hex(parts, 64), to_hex(whole, 64)) << cut[0] << "," << cut[1];
  }
}

TEST(Blake2b, IncrementalMatchesOneShot) {
  const auto data = pattern(1000);
  std::uint8_t once[40];
  blake2b_hash(once, {ByteView(data)});
  Blake2b hasher(40);
  // 37 does not divide 128, so updates cross block edges: the fourth runs from byte 111 to 148.
  // The min shortens the last piece, here to one byte after 27 full ones.
  for (std::size_t at = 0; at < data.size(); at += 37) hasher.update(ByteView(data).subspan(at, std::min<std::size_t>(37, data.size() - at)));
  std::uint8_t pieces[40];
  hasher.finish(pieces);
  EXPECT_EQ(to_hex(pieces, 40), to_hex(once, 40));
}

// The output size is the digest length, so vectors of 0 and 65 bytes fall just outside the range
// at either end.
TEST(Blake2bDeathTest, LengthOutsideOneToSixtyFourIsFatal) {
  std::vector<std::uint8_t> none;
  EXPECT_DEATH(blake2b_hash(none, {}), "довжина BLAKE2b 1…64");
  std::vector<std::uint8_t> too_long(65);
  EXPECT_DEATH(blake2b_hash(too_long, {}), "довжина BLAKE2b 1…64");
}

// H' written out from its definition in Python over hashlib, for lengths on both sides of 64 and of
// every 32-byte step.
TEST(Argon2Hprime, MatchesItsDefinitionOverHashlib) {
  BROSK_REQUIRE_TOOL("python3");
  // Up to 64 a single hash is enough. Above that, r slices of 32 bytes come before a tail of 33 to
  // 64 bytes: 96 gives r = 1 and a tail of 64, 97 gives r = 2 and a tail of 33.
  const std::uint32_t lengths[] = {1, 4, 32, 63, 64, 65, 95, 96, 97, 128, 129, 1024};
  std::ostringstream script;
  script << "import hashlib, struct\n"
            "def b(d, n): return hashlib.blake2b(d, digest_size=n).digest()\n"
            "def hp(n, x):\n"
            "  x = struct.pack('<I', n) + x\n"
            "  if n <= 64: return b(x, n)\n"
            "  r = (n + 31) // 32 - 2\n"
            "  v = b(x, 64); out = v[:32]\n"
            "  for i in range(1, r): v = b(v, 64); out += v[:32]\n"
            "  return out + b(v, n - 32 * r)\n"
            "d = bytes((i * 7 + 3) & 255 for i in range(200))\n"
            "for n in [";
  for (auto n : lengths) script << n << ",";
  script << "]: print(hp(n, d).hex())\n";
  const auto run = test::run_tool({"python3", "-c", script.str()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::istringstream expected(run.output);
  const auto data = pattern(200);
  for (auto n : lengths) {
    std::string want;
    std::getline(expected, want);
    std::vector<std::uint8_t> out(n);
    // Split in two parts to check that the parts are joined.
    argon2_hprime(out, {ByteView(data).subspan(0, 77), ByteView(data).subspan(77)});
    EXPECT_EQ(to_hex(out), want) << "length " << n;
  }
}

}  // namespace
}  // namespace brosk
