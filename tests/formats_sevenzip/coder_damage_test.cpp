// Damage to the coded data of real archives, coder by coder: the pack streams cut short (the header
// made to declare fewer bytes), bytes flipped inside them, a model or dictionary above the caller's
// bound. Every case ends in a clean error or in the original bytes, never in other bytes passed as
// good, a crash or a stray read (the sanitizer build runs this too).
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "formats/sevenzip/sevenzip_archive.hpp"
#include "formats_sevenzip/sevenzip_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using sevenzip::SevenZipArchive;
using sevenzip::SevenZipError;
using sevenzip::SevenZipResult;

// ---- 7z numbers and the plain header's pack sizes ----

std::uint64_t read_number(const Bytes& b, std::size_t& at) {
  const std::uint8_t first = b.at(at++);
  unsigned extra = 0;
  while (extra < 8 && (first & (0x80u >> extra))) ++extra;
  std::uint64_t value = 0;
  for (unsigned i = 0; i < extra; ++i) value |= std::uint64_t{b.at(at++)} << (8 * i);
  if (extra < 8) value |= std::uint64_t{first & ((0x80u >> extra) - 1u)} << (8 * extra);
  return value;
}

void write_number(Bytes& out, std::uint64_t v) {
  out.push_back(0xFF);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t le_at(const Bytes& b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

void put_le(Bytes& b, std::size_t at, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t crc_of(const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n)));
}

// A 7zz archive with a plain header (-mhc=off): where its pack area and header are.
struct Archive {
  Bytes bytes;
  std::size_t pack_end() const { return 32 + static_cast<std::size_t>(le_at(bytes, 12, 8)); }
  Bytes header() const {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pack_end()),
                 bytes.begin() + static_cast<std::ptrdiff_t>(pack_end() + le_at(bytes, 20, 8)));
  }
  // Pack sizes as the header lists them: header_id, main_streams_info, pack_info, position, count, size_id.
  std::vector<std::uint64_t> pack_sizes() const {
    const Bytes h = header();
    EXPECT_TRUE(h.size() > 4 && h[0] == 0x01 && h[1] == 0x04 && h[2] == 0x06) << "not a plain header";
    std::size_t at = 3;
    read_number(h, at);
    const std::uint64_t count = read_number(h, at);
    EXPECT_EQ(h.at(at++), 0x09);
    std::vector<std::uint64_t> sizes;
    for (std::uint64_t i = 0; i < count; ++i) sizes.push_back(read_number(h, at));
    return sizes;
  }

  // The same archive whose header declares pack stream `stream` to be `size` bytes (the rest of the
  // pack area stays where it was, unused); the checksums are made to match again.
  Archive with_pack_size(std::size_t stream, std::uint64_t size) const {
    const Bytes h = header();
    std::size_t at = 3;
    read_number(h, at);
    const std::uint64_t count = read_number(h, at);
    ++at;  // size_id
    Bytes out(h.begin(), h.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint64_t old = read_number(h, at);
      write_number(out, i == stream ? size : old);
    }
    out.insert(out.end(), h.begin() + static_cast<std::ptrdiff_t>(at), h.end());
    Archive a;
    a.bytes.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(pack_end()));
    a.bytes.insert(a.bytes.end(), out.begin(), out.end());
    put_le(a.bytes, 20, out.size(), 8);
    put_le(a.bytes, 28, crc_of(out.data(), out.size()), 4);
    put_le(a.bytes, 8, crc_of(a.bytes.data() + 12, 20), 4);
    return a;
  }
};

struct Outcome {
  SevenZipResult<void> result;
  Bytes data;
};

Outcome decode(const Bytes& archive, const sevenzip::SevenZipLimits& limits = {}) {
  MemoryReader reader(archive);
  Outcome o{{}, {}};
  auto opened = SevenZipArchive::open(reader, "", limits);
  if (!opened) {
    o.result = std::unexpected(opened.error());
    return o;
  }
  o.result = (*opened)->visit([&](const sevenzip::SevenZipEntry&, Reader& data) -> IoResult<void> {
    std::uint8_t buf[4096];
    for (;;) {
      auto n = data.read(buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return {};
      o.data.insert(o.data.end(), buf, buf + *n);
    }
  });
  return o;
}

// Either a clean error with a text, or exactly the original bytes.
void expect_clean(const Outcome& o, const Bytes& original, const std::string& what) {
  if (o.result) {
    EXPECT_TRUE(o.data == original) << what << ": damaged data passed as good";
    return;
  }
  const SevenZipError& e = o.result.error();
  EXPECT_TRUE(e.kind() == SevenZipError::Kind::Other || e.kind() == SevenZipError::Kind::ChecksumFailed)
      << what << ": " << e.display();
  EXPECT_FALSE(e.display().empty()) << what;
}

struct Coder {
  const char* name;
  std::vector<std::string> switches;
};

void PrintTo(const Coder& c, std::ostream* os) { *os << c.name; }

class CoderDamage : public ::testing::TestWithParam<Coder> {
 protected:
  // Text, machine code and random bytes in one file, so that every filter finds work.
  static Bytes sample() {
    Bytes data = compressible_bytes(70000, 5);
    Bytes code = read_file("/usr/bin/ls");
    code.resize(std::min<std::size_t>(code.size(), 60000));
    data.insert(data.end(), code.begin(), code.end());
    const Bytes noise = random_bytes(20001, 6);
    data.insert(data.end(), noise.begin(), noise.end());
    return data;
  }

  void SetUp() override {
    BROSK_REQUIRE_TOOL("7zz");
    original_ = sample();
    write_file(dir_ / "data.bin", original_);
    std::vector<std::string> args{"a", "-bd", "-mhc=off"};
    args.insert(args.end(), GetParam().switches.begin(), GetParam().switches.end());
    args.insert(args.end(), {"a.7z", "data.bin"});
    run_7zz(args, dir_.path());
    archive_.bytes = read_file(dir_ / "a.7z");
    const Outcome intact = decode(archive_.bytes);
    ASSERT_TRUE(intact.result) << intact.result.error().display();
    ASSERT_TRUE(intact.data == original_);
  }

  TempDir dir_;
  Bytes original_;
  Archive archive_;
};

TEST_P(CoderDamage, CutPackStreamsFailCleanly) {
  const auto sizes = archive_.pack_sizes();
  ASSERT_FALSE(sizes.empty());
  int failures = 0;
  for (std::size_t s = 0; s < sizes.size(); ++s) {
    // The header rewritten with the true size still reads: the cuts below are what fails.
    const Outcome same = decode(archive_.with_pack_size(s, sizes[s]).bytes);
    ASSERT_TRUE(same.result) << same.result.error().display();
    EXPECT_TRUE(same.data == original_);
    for (const std::uint64_t keep : {std::uint64_t{0}, std::uint64_t{1}, sizes[s] / 2, sizes[s] - 1}) {
      if (keep >= sizes[s]) continue;
      const Outcome o = decode(archive_.with_pack_size(s, keep).bytes);
      expect_clean(o, original_, "stream " + std::to_string(s) + " cut to " + std::to_string(keep));
      failures += !o.result;
    }
  }
  EXPECT_GT(failures, 0);
}

TEST_P(CoderDamage, FlippedBytesFailCleanly) {
  std::mt19937 rng(17);
  int failures = 0;
  for (int round = 0; round < 24; ++round) {
    Bytes bad = archive_.bytes;
    const std::size_t at = 32 + rng() % (archive_.pack_end() - 32);
    bad[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
    const Outcome o = decode(bad);
    expect_clean(o, original_, "flip at " + std::to_string(at));
    failures += !o.result;
  }
  EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Coders, CoderDamage,
    ::testing::Values(Coder{"Ppmd", {"-m0=PPMd:o=8:mem=1m"}}, Coder{"Bcj2", {"-mf=BCJ2"}},
                      Coder{"Deflate64", {"-m0=Deflate64"}}, Coder{"Deflate", {"-m0=Deflate"}},
                      Coder{"Bzip2", {"-m0=BZip2"}}, Coder{"Lzma", {"-m0=LZMA"}}, Coder{"Lzma2", {"-m0=LZMA2"}},
                      Coder{"Arm64", {"-mf=ARM64"}}, Coder{"Sparc", {"-mf=SPARC"}}, Coder{"PowerPc", {"-mf=PPC"}},
                      Coder{"Ia64", {"-mf=IA64"}}, Coder{"ArmThumb", {"-mf=ARMT"}}, Coder{"Riscv", {"-mf=RISCV"}},
                      Coder{"Delta", {"-mf=Delta:4"}}, Coder{"Swap4", {"-m0=Swap4", "-m1=LZMA2"}},
                      Coder{"Swap2Alone", {"-m0=Swap2"}}, Coder{"Copy", {"-m0=Copy"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A model or dictionary above the caller's bound is refused by name before it is taken.
TEST(CoderBounds, ModelsAndDictionariesAboveTheBoundAreRefused) {
  BROSK_REQUIRE_TOOL("7zz");
  struct Case {
    const char* method;
    const char* text;
  };
  // 7zz fits both to the 100 kB file: a 2 MiB model, a 128 KiB dictionary.
  for (const Case& c : {Case{"-m0=PPMd:o=6:mem=16m", "ppmd: the model needs 2 MiB"},
                        Case{"-m0=LZMA:d=16m", "dictionary"}, Case{"-m0=LZMA2:d=16m", "dictionary"}}) {
    TempDir dir;
    write_file(dir / "t.txt", compressible_bytes(100000, 8));
    run_7zz({"a", "-bd", c.method, "a.7z", "t.txt"}, dir.path());
    sevenzip::SevenZipLimits limits;
    limits.dictionary = 64 << 10;
    limits.model_memory = 1 << 20;
    const Outcome o = decode(read_file(dir / "a.7z"), limits);
    ASSERT_FALSE(o.result) << c.method;
    EXPECT_NE(o.result.error().display().find(c.text), std::string::npos) << c.method << ": " << o.result.error().display();
    EXPECT_TRUE(o.data.empty()) << c.method;
  }
}

}  // namespace
}  // namespace brosk::test
