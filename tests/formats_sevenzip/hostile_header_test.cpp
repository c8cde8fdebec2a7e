// Hand-made headers that lie: counts and sizes far beyond what the archive holds, coder graphs that
// loop, models and dictionaries too large. Each is refused with a clear text before anything is
// allocated for it (the sanitizer build would see a huge allocation or a stray read).
#include <gtest/gtest.h>
#include <zlib.h>

#include "formats/sevenzip/sevenzip_archive.hpp"

namespace brosk::sevenzip {
namespace {

using Bytes = std::vector<std::uint8_t>;

void number(Bytes& out, std::uint64_t v) {
  if (v < 0x80) {
    out.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  out.push_back(0xFF);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void le(Bytes& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t crc(const Bytes& b, std::size_t from = 0, std::size_t n = SIZE_MAX) {
  n = std::min(n, b.size() - from);
  return static_cast<std::uint32_t>(crc32(0, b.data() + from, static_cast<uInt>(n)));
}

// A whole archive: signature header with correct CRCs, `data` as the pack area, then `header`.
Bytes archive_of(const Bytes& data, const Bytes& header) {
  Bytes start;
  le(start, data.size(), 8);
  le(start, header.size(), 8);
  le(start, crc(header), 4);
  Bytes out{'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
  le(out, crc(start), 4);
  out.insert(out.end(), start.begin(), start.end());
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), header.begin(), header.end());
  return out;
}

// header_id main_streams_info pack_info(1 stream of `pack` bytes) unpack_info(1 folder of one coder)
// end_id, then one file entry.
Bytes one_coder_header(const Bytes& method, const Bytes& props, std::uint64_t pack, std::uint64_t unpack) {
  Bytes h{0x01, 0x04, 0x06};
  number(h, 0);
  number(h, 1);
  h.push_back(0x09);
  number(h, pack);
  h.push_back(0x00);
  h.insert(h.end(), {0x07, 0x0B});
  number(h, 1);
  h.push_back(0);
  number(h, 1);  // coders
  h.push_back(static_cast<std::uint8_t>(method.size() | (props.empty() ? 0 : 0x20)));
  h.insert(h.end(), method.begin(), method.end());
  if (!props.empty()) {
    number(h, props.size());
    h.insert(h.end(), props.begin(), props.end());
  }
  h.push_back(0x0C);
  number(h, unpack);
  h.push_back(0x00);
  h.push_back(0x00);  // end of streams info
  h.insert(h.end(), {0x05, 0x01, 0x11});  // one file with a name
  number(h, 5);
  h.insert(h.end(), {0x00, 'a', 0x00, 0x00, 0x00});
  h.insert(h.end(), {0x00, 0x00});  // end of properties, end of header
  return h;
}

SevenZipResult<void> open_and_visit(const Bytes& archive, const SevenZipLimits& limits = {}) {
  MemoryReader reader(archive);
  auto opened = SevenZipArchive::open(reader, "", limits);
  if (!opened) return std::unexpected(opened.error());
  return (*opened)->visit([](const SevenZipEntry&, Reader& data) -> IoResult<void> {
    std::vector<std::uint8_t> buf(4096);
    for (;;) {
      auto n = data.read(buf);
      if (!n) return std::unexpected(n.error());
      if (*n == 0) return {};
    }
  });
}

TEST(SevenZipHostileHeaders, LiesAreRefusedCleanly) {
  const Bytes data(64, 0);
  struct Case {
    const char* name;
    Bytes archive;
    const char* text;  // part of the expected display text
  };
  std::vector<Case> cases;
  {
    Bytes h{0x01, 0x04, 0x06};
    number(h, 0);
    number(h, std::uint64_t{1} << 40);  // pack streams
    cases.push_back({"2^40 pack streams", archive_of(data, h), "damaged header"});
  }
  cases.push_back({"pack stream past the header", archive_of(data, one_coder_header({0x00}, {}, 65, 65)), "damaged header"});
  {
    Bytes h{0x01, 0x04, 0x07, 0x0B};
    number(h, std::uint64_t{1} << 40);  // folders
    cases.push_back({"2^40 folders", archive_of(data, h), "damaged header"});
  }
  {
    Bytes h{0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x40, 0x00, 0x07, 0x0B, 0x01, 0x00};
    number(h, 100);  // coders in one folder
    for (int i = 0; i < 100; ++i) h.insert(h.end(), {0x01, 0x00});
    cases.push_back({"100 coders", archive_of(data, h), "damaged header"});
  }
  {
    Bytes h = one_coder_header({0x00}, {}, 64, 64);
    // Replace the one file by 2^40 of them.
    const std::size_t files_at = h.size() - 9;
    h.resize(files_at);
    h.push_back(0x05);
    number(h, std::uint64_t{1} << 40);
    h.insert(h.end(), {0x00, 0x00});
    cases.push_back({"2^40 entries", archive_of(data, h), "damaged header"});
  }
  {
    // A packed header that claims to unpack to 2^40 bytes.
    Bytes h{0x17, 0x06};
    number(h, 0);
    number(h, 1);
    h.push_back(0x09);
    number(h, 64);
    h.insert(h.end(), {0x00, 0x07, 0x0B, 0x01, 0x00, 0x01, 0x01, 0x00, 0x0C});
    number(h, std::uint64_t{1} << 40);
    h.insert(h.end(), {0x00, 0x00});
    cases.push_back({"header of 2^40 bytes", archive_of(data, h), "too large"});
  }
  cases.push_back({"LZMA2 dictionary of 4 GiB", archive_of(data, one_coder_header({0x21}, {40}, 64, 1000)), "dictionary"});
  cases.push_back({"LZMA dictionary of 4 GiB",
                   archive_of(data, one_coder_header({0x03, 0x01, 0x01}, {0x5D, 0xFF, 0xFF, 0xFF, 0xFF}, 64, 1000)),
                   "dictionary"});
  cases.push_back({"PPMd model of 4 GiB",
                   archive_of(data, one_coder_header({0x03, 0x04, 0x01}, {6, 0xF0, 0xFF, 0xFF, 0xFF}, 64, 1000)),
                   "ppmd"});
  cases.push_back({"PPMd order 1", archive_of(data, one_coder_header({0x03, 0x04, 0x01}, {1, 0, 0, 0x10, 0}, 64, 1000)),
                   "ppmd"});
  cases.push_back({"unknown method", archive_of(data, one_coder_header({0x7F, 0x7E}, {}, 64, 10)), "unsupported method 7F7E"});
  cases.push_back({"7zAES with 2^40 rounds",
                   archive_of(data, one_coder_header({0x06, 0xF1, 0x07, 0x01}, {0x28}, 64, 64)), "password"});
  for (const Case& c : cases) {
    const auto result = open_and_visit(c.archive);
    ASSERT_FALSE(result) << c.name;
    EXPECT_NE(result.error().display().find(c.text), std::string::npos) << c.name << ": " << result.error().display();
  }
}

// Bindings that loop, or leave a coder out, are damage, whatever the coders.
TEST(SevenZipHostileHeaders, CoderGraphsMustBeTrees) {
  const Bytes data(64, 0);
  // Three Copy coders: the first fed from the pack stream, the other two feeding each other in a loop
  // that the folder's output never reaches.
  Bytes h{0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x40, 0x00, 0x07, 0x0B, 0x01, 0x00,
          0x03, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00};
  h.insert(h.end(), {0x01, 0x02, 0x02, 0x01});  // bindings: input 1 <- output 2, input 2 <- output 1
  h.insert(h.end(), {0x0C, 0x10, 0x10, 0x10, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00});
  const auto result = open_and_visit(archive_of(data, h));
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().display().find("damaged header"), std::string::npos) << result.error().display();
}

// The bounds hold for a folder's coders together: two chained models that each fit are refused.
TEST(SevenZipHostileHeaders, ChainedModelsShareTheBound) {
  const Bytes data(64, 0);
  const Bytes ppmd{0x23, 0x03, 0x04, 0x01, 0x05, 6, 0x00, 0x00, 0xC0, 0x00};  // order 6, 12 MiB
  Bytes h{0x01, 0x04, 0x06, 0x00, 0x01, 0x09, 0x40, 0x00, 0x07, 0x0B, 0x01, 0x00, 0x02};
  h.insert(h.end(), ppmd.begin(), ppmd.end());
  h.insert(h.end(), ppmd.begin(), ppmd.end());
  h.insert(h.end(), {0x00, 0x01});  // binding: coder 0's input <- coder 1's output
  h.insert(h.end(), {0x0C, 0x10, 0x10, 0x00, 0x00, 0x05, 0x01, 0x11, 0x05, 0x00, 'a', 0x00, 0x00, 0x00, 0x00, 0x00});
  SevenZipLimits limits;
  limits.model_memory = 16 << 20;
  const auto chained = open_and_visit(archive_of(data, h), limits);
  ASSERT_FALSE(chained);
  EXPECT_NE(chained.error().display().find("ppmd: the model needs 12 MiB"), std::string::npos) << chained.error().display();
  // Alone, the same model is within the bound (the zeros then decode to whatever they decode to).
  const auto alone = open_and_visit(archive_of(data, one_coder_header({0x03, 0x04, 0x01}, {6, 0, 0, 0xC0, 0}, 64, 16)), limits);
  if (!alone) {
    EXPECT_EQ(alone.error().display().find("needs"), std::string::npos) << alone.error().display();
  }
}

}  // namespace
}  // namespace brosk::sevenzip
