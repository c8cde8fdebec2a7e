// ZIP64: more than 65,535 entries, offsets and sizes past 4 GiB, and ZIP64 archives behind a prefix.
#include <gtest/gtest.h>

#include "platform/file.hpp"
#include "support/test_support.hpp"
#include "zip_test_helpers.hpp"

namespace brosk::test {
namespace {

namespace fs = std::filesystem;

// Runs the reader against ZIP64 archives from two sources. A Python script writes 70,000 small
// entries, more than a 16-bit count can hold, and that archive is read both plain and behind 7,777
// extra bytes. The fixture lays out a second archive record by record, with a hole in the file
// where 4.5 GiB of zeros belong, and SetUp builds it afresh for each of its tests. The last test
// patches that file at a position counted back from its end, so it depends on the exact sizes and
// order of the closing records.
constexpr int many_entries = 70000;

// Leaves its result as the file at zip, since ASSERT_EQ can only stand in a function returning
// void.
void make_many_entries(const fs::path& zip) {
  const char* script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:
    for i in range(int(sys.argv[2])):
        z.writestr('d%d/f%05d.txt' % (i // 1000, i), 'entry %d\n' % i)
)";
  TempDir tmp;
  write_file(tmp / "make.py", script);
  auto run = run_tool({"python3", (tmp / "make.py").string(), zip.string(), std::to_string(many_entries)});
  ASSERT_EQ(run.exit_code, 0) << run.output;
}

void expect_many_entries(const fs::path& zip, std::uint64_t prefix) {
  auto z = open_zip_file(zip);
  ASSERT_TRUE(z) << z.error().message();
  ASSERT_EQ(z->archive->entries().size(), static_cast<std::size_t>(many_entries));
  EXPECT_EQ(z->archive->prefix_length(), prefix);
  // The middle three indices straddle the 16-bit limit, the others are both ends. A count cut to
  // 16 bits would give 70000 - 65536 = 4464 entries, and index 65536 would then be out of reach.
  for (int i : {0, 1, 65534, 65535, 65536, many_entries - 1}) {
    char name[64];
    std::snprintf(name, sizeof name, "d%d/f%05d.txt", i / 1000, i);
    EXPECT_EQ(entry_name(z->archive->entries()[static_cast<std::size_t>(i)]), name);
    auto data = decode_entry(*z->archive, static_cast<std::size_t>(i));
    ASSERT_TRUE(data) << data.error().message();
    std::string text = "entry " + std::to_string(i) + "\n";
    EXPECT_EQ(std::string(data->begin(), data->end()), text);
  }
}

TEST(Zip64, MoreThan65535EntriesInStoredOrder) {
  BROSK_REQUIRE_TOOL("python3");
  TempDir dir;
  make_many_entries(dir / "many.zip");
  expect_many_entries(dir / "many.zip", 0);
  // The same archive behind a self-extracting stub: its ZIP64 locator's offset is off by the stub.
  auto bytes = read_file(dir / "many.zip");
  // The offsets stored inside the archive are left as they were, so each is 7777 too small in the
  // new file. Decoding entries from it works only if the reader adds the prefix back.
  std::vector<std::uint8_t> stubbed = random_bytes(7777, 3);
  stubbed.insert(stubbed.end(), bytes.begin(), bytes.end());
  write_file(dir / "stubbed.zip", stubbed);
  expect_many_entries(dir / "stubbed.zip", 7777);
}

// A sparse archive: a small entry, a 4.5 GiB stored entry of zeros (sizes in its ZIP64 extra), and an
// entry whose local header lies past 4.5 GiB, with a ZIP64 end record and locator.
class SparseZip64 : public ::testing::Test {
 protected:
  // 4,831,838,208 bytes, above the 32-bit limit of 4,294,967,295. The shift has to be done in 64
  // bits, or it would overflow.
  static constexpr std::uint64_t big_size = (std::uint64_t{9} << 29);  // 4.5 GiB
  void SetUp() override {
    path_ = dir_ / "sparse.zip";
    auto f = File::create_new(path_);
    ASSERT_TRUE(f);
    small_ = {'s', 'm', 'a', 'l', 'l'};
    after_ = compressible_bytes(1000, 2);
    // Local headers and data go to the file at once, while central records gather in cd until all
    // offsets are known. The variable at is the file position of the next record.
    std::vector<std::uint8_t> cd;
    std::uint64_t at = 0;
    // Writes the local header and any data at the current position, then appends the matching
    // central record. A null data pointer writes nothing but still moves on by size.
    auto entry = [&](const std::string& name, std::uint64_t size, std::uint32_t crc,
                     const std::vector<std::uint8_t>* data) {
      // The limit itself counts as big, because 0xFFFFFFFF in a 32-bit field means that the value
      // is in the ZIP64 extra.
      bool big = size >= 0xFFFFFFFF;
      std::uint64_t offset = at;
      std::vector<std::uint8_t> local;
      put32(local, 0x04034b50);
      put16(local, 45);
      put16(local, 0);
      put16(local, 0);
      put16(local, 0);
      put16(local, 0x5a21);
      put32(local, crc);
      put32(local, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
      put32(local, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
      put16(local, static_cast<std::uint16_t>(name.size()));
      // 20 is the 4-byte head of the extra record plus two 8-byte sizes.
      put16(local, big ? 20 : 0);
      local.insert(local.end(), name.begin(), name.end());
      if (big) {
        put16(local, 1);
        put16(local, 16);
        put64(local, size);
        put64(local, size);
      }
      ASSERT_TRUE(f->write_at(at, local));
      at += local.size();
      if (data) {
        ASSERT_TRUE(f->write_at(at, *data));
      }
      // Skipping without writing leaves a hole that reads back as zeros.
      at += size;

      bool far = offset >= 0xFFFFFFFF;
      std::vector<std::uint8_t> extra;
      // The central extra holds just the values whose 32-bit fields carry the marker, sizes before
      // offset. So small.txt has none, big.bin has 16 bytes of values and after.txt has 8.
      if (big || far) {
        put16(extra, 1);
        put16(extra, static_cast<std::uint16_t>((big ? 16 : 0) + (far ? 8 : 0)));
        if (big) {
          put64(extra, size);
          put64(extra, size);
        }
        if (far) put64(extra, offset);
      }
      put32(cd, 0x02014b50);
      put16(cd, 45);
      put16(cd, 45);
      put16(cd, 0);
      put16(cd, 0);
      put16(cd, 0);
      put16(cd, 0x5a21);
      put32(cd, crc);
      put32(cd, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
      put32(cd, big ? 0xFFFFFFFF : static_cast<std::uint32_t>(size));
      put16(cd, static_cast<std::uint16_t>(name.size()));
      put16(cd, static_cast<std::uint16_t>(extra.size()));
      put16(cd, 0);
      put16(cd, 0);
      put16(cd, 0);
      put32(cd, 0);
      put32(cd, far ? 0xFFFFFFFF : static_cast<std::uint32_t>(offset));
      cd.insert(cd.end(), name.begin(), name.end());
      cd.insert(cd.end(), extra.begin(), extra.end());
    };
    entry("small.txt", small_.size(), crc32_of(small_), &small_);
    // The CRC-32 of 4.5 GiB of zeros is not needed: the test does not read that entry to its end.
    entry("big.bin", big_size, 0, nullptr);
    // small.txt takes 30 + 9 + 5 = 44 bytes and the header of big.bin 30 + 7 + 20 = 57, so this is
    // 44 + 57 + 4,831,838,208 = 4,831,838,309.
    after_offset_ = at;
    entry("after.txt", after_.size(), crc32_of(after_), &after_);
    std::uint64_t cd_offset = at;
    std::vector<std::uint8_t> tail = cd;
    std::uint64_t z64_offset = cd_offset + cd.size();
    put32(tail, 0x06064b50);
    // The record's length without its first 12 bytes, the signature and this field: 56 - 12 = 44.
    put64(tail, 44);
    put16(tail, 45);
    put16(tail, 45);
    put32(tail, 0);
    put32(tail, 0);
    put64(tail, 3);
    put64(tail, 3);
    put64(tail, cd.size());
    put64(tail, cd_offset);
    put32(tail, 0x07064b50);
    put32(tail, 0);
    put64(tail, z64_offset);
    put32(tail, 1);
    put32(tail, 0x06054b50);
    put16(tail, 0);
    put16(tail, 0);
    put16(tail, 3);
    put16(tail, 3);
    put32(tail, static_cast<std::uint32_t>(cd.size()));
    // Only the offset carries the marker. The counts and the directory size fit their fields and
    // hold the true values.
    put32(tail, 0xFFFFFFFF);
    put16(tail, 0);
    ASSERT_TRUE(f->write_at(cd_offset, tail));
    ASSERT_TRUE(f->close());
  }

  TempDir dir_;
  fs::path path_;
  std::vector<std::uint8_t> small_;
  std::vector<std::uint8_t> after_;
  std::uint64_t after_offset_ = 0;
};

TEST_F(SparseZip64, OffsetsAndSizesPast4GiB) {
  auto z = open_zip_file(path_);
  ASSERT_TRUE(z) << z.error().message();
  const auto& entries = z->archive->entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].compressed_size, big_size);
  EXPECT_EQ(entries[1].uncompressed_size, big_size);
  EXPECT_EQ(entries[2].local_header_offset, after_offset_);
  // Guards the fixture: with a smaller offset the check above would pass without touching ZIP64.
  EXPECT_GT(after_offset_, std::uint64_t{0xFFFFFFFF});

  auto small = decode_entry(*z->archive, 0);
  ASSERT_TRUE(small);
  EXPECT_EQ(*small, small_);
  auto after = decode_entry(*z->archive, 2);
  ASSERT_TRUE(after) << after.error().message();
  EXPECT_EQ(*after, after_);

  auto raw = z->archive->locate(1);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->remaining(), big_size);
  // The first MiB of the big entry decodes (zeros); reading it to its end is not needed here.
  auto big = z->archive->open_entry(1, std::nullopt);
  ASSERT_TRUE(big);
  std::vector<std::uint8_t> buf(1 << 20);
  auto n = read_full(**big, buf);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, buf.size());
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<std::ptrdiff_t>(buf.size()));
}

TEST_F(SparseZip64, CentralDirectoryEntryCountBeyondItsSizeFails) {
  // Patch the ZIP64 end record's counts to far more entries than its directory can hold.
  std::uint64_t z64 = fs::file_size(path_) - 22 - 20 - 56;
  std::vector<std::uint8_t> huge;
  put64(huge, std::uint64_t{1} << 40);
  put64(huge, std::uint64_t{1} << 40);
  {
    std::FILE* raw = std::fopen(path_.c_str(), "r+b");
    ASSERT_NE(raw, nullptr);
    // The two 8-byte counts start 24 bytes in, after 4 + 8 + 2 + 2 + 4 + 4, and the 16 bytes of
    // huge replace both.
    std::fseek(raw, static_cast<long>(z64 + 24), SEEK_SET);
    std::fwrite(huge.data(), 1, huge.size(), raw);
    // Closing flushes the buffered bytes, so it has to come before the archive is opened again.
    std::fclose(raw);
  }
  auto z = open_zip_file(path_);
  ASSERT_FALSE(z);
  EXPECT_EQ(z.error().kind(), ZipError::Kind::InvalidArchive);
  EXPECT_NE(z.error().text().find("more entries"), std::string::npos) << z.error().message();
}

}  // namespace
}  // namespace brosk::test
