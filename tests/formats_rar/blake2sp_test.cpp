// BLAKE2sp against digests made with Python's hashlib (BLAKE2s with the tree parameters of the
// eight leaves and the root), in one piece and fed in odd pieces.
#include <gtest/gtest.h>

#include "formats/rar/blake2sp.hpp"
#include "rar_test_helpers.hpp"

namespace brosk::rar {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return v;
}

std::string hex(const std::array<std::uint8_t, 32>& d) {
  std::string s;
  char b[3];
  for (auto x : d) std::snprintf(b, sizeof b, "%02x", x), s += b;
  return s;
}

struct Vector {
  std::size_t size;
  const char* digest;
};

// Sizes around the 64-byte block and the 512-byte stripe, where the leaves' last blocks change hands.
constexpr Vector vectors[] = {
    {0, "dd0e891776933f43c7d032b08a917e25741f8aa9a12c12e1cac8801500f2ca4f"},
    {3, "8eb24ffc24eb938e92845060890ef88de9cea9d498d1c5fd082dc9dc60abdaf3"},
    {64, "e375bba69fb1c84c7f202f06e71090695f81786b7413da0cd0126e15a0f80181"},
    {511, "63a8cc6d628b88d471d4f81035b367f62b8a14dbf55bd9cca0d945dae8e226cf"},
    {512, "201135254f94f0cf5307da6ae28daf819258fd08df8249684ffbbded6c23e0e5"},
    {513, "4524c7cfa3a7cde180691ba1a3c0d4b9fc20ced214f27e65f5c76dbb0ff44c91"},
    {1000, "f970123bbbae325434ca917f79d3724ce95d1074f8ce94c9038a70ab68dd419d"},
    {4113, "d9f74561a1f39d6ca1fbbe3af563c3f556f368c99f95b7ee0c06bf68a030f875"},
};

TEST(Blake2sp, KnownDigestsWholeAndInPieces) {
  for (const auto& v : vectors) {
    const auto data = pattern(v.size);
    Blake2sp whole;
    whole.update(data);
    EXPECT_EQ(hex(whole.finish()), v.digest) << v.size;
    for (std::size_t piece : {1u, 63u, 64u, 100u, 512u}) {
      Blake2sp split;
      for (std::size_t i = 0; i < data.size(); i += piece)
        split.update(std::span(data).subspan(i, std::min(piece, data.size() - i)));
      EXPECT_EQ(hex(split.finish()), v.digest) << v.size << " in pieces of " << piece;
    }
  }
}

}  // namespace
}  // namespace brosk::rar
