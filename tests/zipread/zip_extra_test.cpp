// The UTC modification times that the NTFS and extended timestamp records carry, and what is passed over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_time.hpp"
#include "zipread/zip_entry.hpp"

namespace brosk {
namespace {

// Builds extra-field records byte by byte in little-endian order and checks which modification
// time apply_extra_fields takes from them. The record builders rest on the put helpers, and joined
// sets two records side by side to test precedence. The last test needs no records and sets the
// fields of an entry directly.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// The extended timestamp record with the given flags and Unix times.
std::vector<std::uint8_t> timestamp(std::uint8_t flags, std::vector<std::int32_t> times) {
  std::vector<std::uint8_t> out;
  put16(out, 0x5455);
  // Counts the flag byte and four bytes for each time, so three times give 13.
  put16(out, static_cast<std::uint16_t>(1 + 4 * times.size()));
  out.push_back(flags);
  // Times before 1970 go in as two's complement: -86,400 becomes 0xFFFEAE80.
  for (std::int32_t t : times) put32(out, static_cast<std::uint32_t>(t));
  return out;
}

// The NTFS record: reserved bytes, then an unknown tag, then tag 1 with three file times.
std::vector<std::uint8_t> ntfs(std::uint64_t modified, std::size_t tag1_size = 24) {
  // At the default size the body is 4 reserved bytes, 4 + 2 for the unknown tag and 4 + 24 for tag
  // 1, 38 in all. A reader that does not step over the unknown tag never reaches the time.
  std::vector<std::uint8_t> body;
  put32(body, 0);
  put16(body, 7);
  put16(body, 2);
  put16(body, 0xBEEF);
  put16(body, 1);
  put16(body, static_cast<std::uint16_t>(tag1_size));
  std::vector<std::uint8_t> times;
  put64(times, modified);
  put64(times, 1);
  put64(times, 2);
  // Cuts the times to the announced size, so a short tag is still consistent with its lengths.
  // With 6 bytes even the first 8-byte time is incomplete.
  times.resize(tag1_size);
  body.insert(body.end(), times.begin(), times.end());
  std::vector<std::uint8_t> out;
  put16(out, 0x000A);
  put16(out, static_cast<std::uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ZipExtra, TimeRecordsGiveTheUtcModificationTime) {
  const std::uint64_t ntfs_time = 133'500'000'001'234'567ULL;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> extra;
    std::optional<std::uint64_t> expected;
  };
  // The two joined pairs put the records in opposite orders, so neither a plain first-wins nor
  // last-wins rule passes both. The cut record announces 3 bytes, a flag and half a time.
  const Case cases[] = {
      {"extended timestamp", timestamp(1, {1'700'000'000}), file_time_from_unix(1'700'000'000)},
      {"all three Unix times, the local header's form", timestamp(7, {1'700'000'000, 5, 6}),
       file_time_from_unix(1'700'000'000)},
      {"before 1970", timestamp(1, {-86'400}), file_time_from_unix(-86'400)},
      {"access time only", timestamp(2, {1'700'000'000}), std::nullopt},
      {"timestamp cut short", joined({0x55, 0x54, 3, 0}, {1, 0, 0}), std::nullopt},
      {"NTFS", ntfs(ntfs_time), ntfs_time},
      {"NTFS wins over the coarser record", joined(timestamp(1, {1'700'000'000}), ntfs(ntfs_time)), ntfs_time},
      {"a zero NTFS time leaves the Unix time", joined(ntfs(0), timestamp(1, {1'700'000'000})),
       file_time_from_unix(1'700'000'000)},
      {"NTFS tag too short for a time", ntfs(ntfs_time, 6), std::nullopt},
      {"no time record", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // A new entry for each case, so no time carries over from the one before.
    ZipEntry entry;
    // Records without a usable time must still be accepted; they only leave utc_modified empty.
    ASSERT_TRUE(apply_extra_fields(entry, c.extra)) << c.what;
    EXPECT_EQ(entry.utc_modified, c.expected) << c.what;
  }
}

// One entry is changed step by step: the size has to return to 0 before the attribute is tested,
// or the size alone would explain the last result.
TEST(ZipExtra, OnlyAnEmptyEntryWithTheDirectoryAttributeIsADosFolder) {
  ZipEntry entry;
  entry.external_attributes = 0x10;
  EXPECT_TRUE(entry.dos_folder());
  entry.uncompressed_size = 1;
  EXPECT_FALSE(entry.dos_folder());
  entry.uncompressed_size = 0;
  entry.external_attributes = 0x20;  // archive bit only
  EXPECT_FALSE(entry.dos_folder());
}

}  // namespace
}  // namespace brosk
