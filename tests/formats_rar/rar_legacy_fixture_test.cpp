// Small archives built here, some around the compressed streams of the corpus's RAR 1.4 archives: the
// RAR 1.3/1.4 headers the corpus has no sample of (comments, folders, trailing bytes, a self-extractor's
// stub, damage), and the rules of the 1.5-4.x block format for the oldest versions (solid by the
// archive's flag up to 1.5, the 1.3 cipher for version 13).
#include <gtest/gtest.h>
#include <zlib.h>

#include "core/bytes.hpp"
#include "formats/rar/rar13_archive.hpp"
#include "rar_test_helpers.hpp"

namespace brosk::test {
namespace {

using rar::RarErrorCategory;
using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, unsigned v) { append_le(b, v, 2); }
void put32(Bytes& b, std::uint32_t v) { append_le(b, v, 4); }
void append(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
void append(Bytes& b, const Bytes& s) { b.insert(b.end(), s.begin(), s.end()); }
Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// ---- the RAR 1.3/1.4 format ----

struct Entry14 {
  std::string name;
  Bytes packed;
  std::uint32_t unpacked = 0;
  std::uint16_t checksum = 0;
  std::uint8_t attributes = 0x20;
  std::uint8_t flags = 0;
  std::uint8_t method = 0;
  std::string comment;  // with flag 0x08: a length and the text after the name
  std::optional<std::uint16_t> head_size;  // to damage it
};

Entry14 stored14(std::string name, std::string_view data) {
  Entry14 e;
  e.name = std::move(name);
  e.packed = bytes_of(data);
  e.unpacked = static_cast<std::uint32_t>(data.size());
  e.checksum = rar::rar13_checksum(0, e.packed);
  return e;
}

Bytes header14(const Entry14& e) {
  Bytes h;
  put32(h, static_cast<std::uint32_t>(e.packed.size()));
  put32(h, e.unpacked);
  put16(h, e.checksum);
  const std::size_t comment = e.comment.empty() ? 0 : 2 + e.comment.size();
  put16(h, e.head_size.value_or(static_cast<std::uint16_t>(21 + e.name.size() + comment)));
  put32(h, 0x5CFB56DD);  // a DOS time
  h.push_back(e.attributes);
  h.push_back(e.flags);
  h.push_back(e.method == 0 ? 1 : 2);
  h.push_back(static_cast<std::uint8_t>(e.name.size()));
  h.push_back(e.method);
  append(h, e.name);
  if (comment != 0) {
    put16(h, static_cast<unsigned>(e.comment.size()));
    append(h, e.comment);
  }
  return h;
}

Bytes archive14(const std::vector<Entry14>& entries, std::uint8_t flags = 0x80, std::string_view main_extra = "") {
  Bytes b;
  append(b, "RE~^");
  put16(b, static_cast<unsigned>(7 + main_extra.size()));
  b.push_back(flags);
  append(b, main_extra);
  for (const Entry14& e : entries) {
    append(b, header14(e));
    append(b, e.packed);
  }
  return b;
}

std::string line(std::string_view name, std::string_view data) {
  return std::string(name) + " " + std::to_string(data.size()) + " " + sha256_hex(data) + "\n";
}

TEST(Rar13Headers, CommentsFoldersAndTrailingBytes) {
  Entry14 folder = stored14("DIR", "");
  folder.attributes = 0x10;
  Entry14 file = stored14("DIR\\A.TXT", "hello, old world\r\n");
  file.flags = 0x08;
  file.comment = "a file comment";
  // A stored comment in the main header (flag 0x02), then a few bytes after the last entry.
  Bytes bytes = archive14({folder, file, stored14("B.TXT", "second")}, 0x82, "\x0F\x00" "archive comment");
  bytes.resize(bytes.size() + 20, 0);
  const RarRun run = run_rar(bytes);
  ASSERT_FALSE(run.open_error) << run.open_error->display();
  ASSERT_FALSE(run.error) << run.error->display();
  EXPECT_EQ(run.listing, "DIR/ DIR\n" + line("DIR\\A.TXT", "hello, old world\r\n") + line("B.TXT", "second"));
}

TEST(Rar13Headers, SignatureAfterAStub) {
  BROSK_REQUIRE_RAR_CORPUS();
  const Bytes archive = read_file(rar_corpus() / "junrar/rar14-solid.rar");
  Bytes stub(6491, 0x90);  // a self-extractor's program comes first
  append(stub, archive);
  const RarRun plain = run_rar(archive);
  const RarRun prefixed = run_rar(stub);
  ASSERT_FALSE(prefixed.open_error) << prefixed.open_error->display();
  ASSERT_FALSE(prefixed.error) << prefixed.error->display();
  EXPECT_EQ(prefixed.listing, plain.listing);
}

TEST(Rar13Headers, DamageHasItsCategory) {
  struct Row {
    const char* what;
    Bytes bytes;
    bool at_open;
    RarErrorCategory category;
  };
  Entry14 short_header = stored14("A.TXT", "data");
  short_header.head_size = 21 + 4;  // shorter than its own name
  Entry14 bad_sum = stored14("A.TXT", "data");
  bad_sum.checksum ^= 1;
  Entry14 locked = stored14("A.TXT", "data");
  locked.flags = 0x04;
  Bytes cut = archive14({stored14("A.TXT", "some data that the archive does not hold")});
  cut.resize(cut.size() - 10);
  Bytes past_end = archive14({stored14("A.TXT", "data")});
  past_end.resize(7 + 21 + 2);  // the header promises a name that is not there
  Bytes tiny_main = archive14({});
  tiny_main[4] = 6;

  const Row rows[] = {
      {"header shorter than its name", archive14({short_header}), true, RarErrorCategory::Other},
      {"main header shorter than 7 bytes", tiny_main, true, RarErrorCategory::Other},
      {"header past the end", past_end, true, RarErrorCategory::Other},
      {"wrong checksum", archive14({bad_sum}), false, RarErrorCategory::ChecksumMismatch},
      {"data cut short", cut, false, RarErrorCategory::Other},
      {"encrypted without a password", archive14({locked}), false, RarErrorCategory::PasswordRequired},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const RarRun run = run_rar(r.bytes);
    const auto& error = r.at_open ? run.open_error : run.error;
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->category(), r.category) << error->display();
  }
}

// ---- streams of the 1.4 archives in the 1.5-4.x block format ----

struct Piece {
  std::string name;
  Bytes packed;
  Bytes plain;
};

// The entries of a corpus RAR 1.4 archive: their packed data as stored, and their contents as our
// reader extracts them (checked against the corpus digests by the corpus test).
std::vector<Piece> pieces_of(const std::filesystem::path& path, std::optional<std::string> password = {}) {
  const Bytes bytes = read_file(path);
  std::vector<Piece> pieces;
  for (std::size_t pos = 7; pos + 21 <= bytes.size();) {
    const std::uint32_t packed = load_le32(bytes, pos);
    const std::size_t head = load_le16(bytes, pos + 10);
    const std::size_t name = bytes[pos + 19];
    Piece p;
    const auto at = [&](std::size_t offset) { return bytes.begin() + static_cast<std::ptrdiff_t>(pos + offset); };
    p.name.assign(at(21), at(21 + name));
    p.packed.assign(at(head), at(head + packed));
    pieces.push_back(std::move(p));
    pos += head + packed;
  }
  MemoryReader stream(bytes);
  rar::RarOptions options;
  if (password)
    options.password.emplace(std::span(reinterpret_cast<const std::uint8_t*>(password->data()), password->size()));
  auto archive = rar::open_rar(std::make_shared<rar::SharedSource>(stream), bytes.size(), options);
  EXPECT_TRUE(archive);
  if (!archive) return {};
  std::size_t i = 0;
  auto r = (*archive)->extract_all(options, [&](const rar::RarEntry&) -> rar::RarResult<std::unique_ptr<Writer>> {
    struct Into final : Writer {
      Bytes& to;
      explicit Into(Bytes& t) : to(t) {}
      IoResult<std::size_t> write(std::span<const std::uint8_t> d) override {
        to.insert(to.end(), d.begin(), d.end());
        return d.size();
      }
    };
    return std::make_unique<Into>(pieces.at(i++).plain);
  });
  EXPECT_TRUE(r);
  return pieces;
}

struct Entry15 {
  const Piece* piece;
  unsigned version = 15;
  std::uint16_t flags = 0;  // beyond the long-block bit
  std::uint32_t attributes = 0x20;
  std::uint8_t method = 0x33;
};

// Marker, main header and file headers of the 1.5-4.x format, each with its CRC.
Bytes archive15(const std::vector<Entry15>& entries, std::uint16_t main_flags) {
  auto block = [](Bytes& out, std::uint8_t type, std::uint16_t flags, const Bytes& rest) {
    Bytes h;
    h.push_back(type);
    put16(h, flags);
    put16(h, static_cast<unsigned>(2 + 5 + rest.size()));
    append(h, rest);
    put16(out, static_cast<unsigned>(::crc32_z(0, h.data(), h.size()) & 0xFFFF));
    append(out, h);
  };
  Bytes b;
  append(b, "Rar!\x1A\x07");
  b.push_back(0);
  block(b, 0x73, main_flags, Bytes(6, 0));
  for (const Entry15& e : entries) {
    Bytes rest;
    put32(rest, static_cast<std::uint32_t>(e.piece->packed.size()));
    put32(rest, static_cast<std::uint32_t>(e.piece->plain.size()));
    rest.push_back(0);  // DOS
    put32(rest, static_cast<std::uint32_t>(::crc32_z(0, e.piece->plain.data(), e.piece->plain.size())));
    put32(rest, 0x5CFB56DD);
    rest.push_back(static_cast<std::uint8_t>(e.version));
    rest.push_back(e.method);
    put16(rest, static_cast<unsigned>(e.piece->name.size()));
    put32(rest, e.attributes);
    append(rest, e.piece->name);
    block(b, 0x74, static_cast<std::uint16_t>(0x8000 | e.flags), rest);
    append(b, e.piece->packed);
  }
  return b;
}

constexpr std::uint16_t main_solid = 0x0008, entry_solid = 0x0010, entry_password = 0x0004;

TEST(RarLegacyRules, UpToVersion15TheArchiveFlagMakesEntriesSolid) {
  BROSK_REQUIRE_RAR_CORPUS();
  const auto pieces = pieces_of(rar_corpus() / "junrar/rar14-solid.rar");
  ASSERT_EQ(pieces.size(), 3u);
  std::string expected;
  for (const Piece& p : pieces)
    expected += line(p.name, std::string_view(reinterpret_cast<const char*>(p.plain.data()), p.plain.size()));

  // The entries' own solid flags are clear: the archive's flag is what counts.
  const RarRun solid = run_rar(archive15({{&pieces[0]}, {&pieces[1]}, {&pieces[2]}}, main_solid));
  ASSERT_FALSE(solid.open_error) << solid.open_error->display();
  ASSERT_FALSE(solid.error) << solid.error->display();
  EXPECT_EQ(solid.listing, expected);

  // And entry flags without the archive's decode each entry afresh, which these streams do not allow.
  const RarRun fresh = run_rar(archive15({{&pieces[0]}, {&pieces[1], 15, entry_solid}}, 0));
  ASSERT_FALSE(fresh.open_error);
  ASSERT_TRUE(fresh.error);
  EXPECT_EQ(fresh.names.size(), 2u);
}

// Before 2.0 a folder may be marked by its DOS attribute alone, without the folder's dictionary bits.
TEST(RarLegacyRules, BeforeVersion20TheAttributeMarksFolders) {
  const Piece empty{"OLD", {}, {}};
  const RarRun v15 = run_rar(archive15({{&empty, 15, 0, 0x10, 0x30}}, 0));
  const RarRun v20 = run_rar(archive15({{&empty, 20, 0, 0x10, 0x30}}, 0));
  ASSERT_FALSE(v15.open_error || v15.error || v20.open_error || v20.error);
  EXPECT_EQ(v15.listing, "OLD/ DIR\n");
  EXPECT_EQ(v20.listing, line("OLD", ""));
}

TEST(RarLegacyRules, Version13EntriesUseThe13Cipher) {
  BROSK_REQUIRE_RAR_CORPUS();
  const auto pieces = pieces_of(rar_corpus() / "junrar/rar14-password-compressed.rar", "password");
  ASSERT_EQ(pieces.size(), 1u);
  const Bytes bytes = archive15({{&pieces[0], 13, entry_password}}, 0);
  const RarRun run = run_rar(bytes, "password");
  ASSERT_FALSE(run.open_error) << run.open_error->display();
  ASSERT_FALSE(run.error) << run.error->display();
  EXPECT_EQ(run.listing, "SECRET.TXT 87 5f512316b5a4d27c6563b83299c5dd7061fc0c4ee6969a4483363b836c2d6951\n");
}

}  // namespace
}  // namespace brosk::test
