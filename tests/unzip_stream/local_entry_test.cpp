// Local headers as they stand in the stream: DOS times with their impossible values, the ZIP64 record of
// the extra field, and names in UTF-8 or the OEM code page.
#include <gtest/gtest.h>

#include "core/channel.hpp"
#include "platform/local_time.hpp"
#include "support/scoped_time_zone.hpp"
#include "support/zip_builder.hpp"
#include "unzip_stream/local_entry.hpp"

namespace brosk {
namespace {

// Packs a DOS date: the day in bits 0-4, the month in bits 5-8, the years since 1980 from bit 9.
// 15 June 2024 gives 44 << 9 | 6 << 5 | 15 = 0x58CF. Nothing is checked, so month 13 or day 0 goes
// in as given, which the impossible cases need.
constexpr std::uint16_t dos_date(unsigned y, unsigned m, unsigned d) {
  return static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d);
}
// Takes the seconds as the field holds them, in steps of two: 13:45:20 is passed as 13, 45, 10 and
// packs to 0x6DAA. Hour 24 and minute 60 still fit their five and six bits, so they reach the
// reader unchanged.
constexpr std::uint16_t dos_time(unsigned h, unsigned m, unsigned s_field) {
  return static_cast<std::uint16_t>((h << 11) | (m << 5) | s_field);
}

// The expected value for a local time, with real seconds rather than the halved DOS field. It is
// computed when the case tables are built, so the test's time zone has to be set before them.
std::optional<std::uint64_t> local(unsigned y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  SystemTime t;
  t.year = static_cast<std::uint16_t>(y);
  t.month = static_cast<std::uint16_t>(mo);
  t.day = static_cast<std::uint16_t>(d);
  t.hour = static_cast<std::uint16_t>(h);
  t.minute = static_cast<std::uint16_t>(mi);
  t.second = static_cast<std::uint16_t>(s);
  return local_systemtime_to_utc(t);
}

TEST(DosTime, ImpossibleDatesAndTimesGiveNone) {
  test::ScopedTimeZone zone("Europe/Kyiv");
  struct Case {
    const char* what;
    std::uint16_t date, time;
    std::optional<std::uint64_t> expected;
  };
  // Without this, a conversion that always failed would make both sides of the comparisons below
  // empty, and the cases with a real time would pass without testing anything.
  ASSERT_TRUE(local(2024, 6, 15, 13, 45, 20).has_value());
  const Case cases[] = {
      {"an ordinary time", dos_date(2024, 6, 15), dos_time(13, 45, 10), local(2024, 6, 15, 13, 45, 20)},
      {"29 February of a leap year", dos_date(2024, 2, 29), dos_time(0, 0, 0), local(2024, 2, 29, 0, 0, 0)},
      {"the last second field that is a time", dos_date(2024, 1, 1), dos_time(23, 59, 29), local(2024, 1, 1, 23, 59, 58)},
      {"second field 30 (60 s) reads as 58 s", dos_date(2024, 1, 1), dos_time(10, 0, 30), local(2024, 1, 1, 10, 0, 58)},
      {"second field 31", dos_date(2024, 1, 1), dos_time(10, 0, 31), std::nullopt},
      {"30 February", dos_date(1980, 2, 30), dos_time(12, 0, 0), std::nullopt},
      {"29 February 2100 (not a leap year)", dos_date(2100, 2, 29), dos_time(12, 0, 0), std::nullopt},
      {"31 April", dos_date(2020, 4, 31), dos_time(12, 0, 0), std::nullopt},
      {"24:00", dos_date(2020, 5, 1), dos_time(24, 0, 0), std::nullopt},
      {"minute 60", dos_date(2020, 5, 1), dos_time(12, 60, 0), std::nullopt},
      {"month 0", dos_date(2020, 0, 1), dos_time(12, 0, 0), std::nullopt},
      {"month 13", dos_date(2020, 13, 1), dos_time(12, 0, 0), std::nullopt},
      {"day 0", dos_date(2020, 5, 0), dos_time(12, 0, 0), std::nullopt},
      {"all zero", 0, 0, std::nullopt},
  };
  // The cache the stream extraction reads through gives the same, asked twice (the second from the cache).
  DosTimeCache cached(dos_modified_time);
  // One cache serves all the cases, so an answer kept for one time must not come back for another:
  // 10:00 with second field 30 has a time, and the next case differs only in field 31 and has
  // none. Asking twice also covers a remembered "none".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dos_modified_time(c.date, c.time), c.expected);
    EXPECT_EQ(cached.local_time(c.date, c.time), c.expected);
    EXPECT_EQ(cached.local_time(c.date, c.time), c.expected);
  }
}

// An extra field record: the id, the size of the data, then the values at 8 bytes each, so
// record(1, {77}) is 12 bytes long. A declared_size of 0 or more replaces the computed size
// without adding data: record(1, {88}, 16) promises 16 bytes and carries 8.
std::vector<std::uint8_t> record(std::uint16_t id, std::vector<std::uint64_t> values, int declared_size = -1) {
  std::vector<std::uint8_t> out;
  test::put16(out, id);
  test::put16(out, static_cast<std::uint16_t>(declared_size >= 0 ? declared_size : 8 * values.size()));
  for (auto v : values) test::put64(out, v);
  return out;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LocalExtra, TheZip64RecordGivesTheSizesTheHeaderMarks) {
  // All ones in a 32-bit size field is ZIP64's sign that the real size stands in the extra field.
  constexpr std::uint64_t marked = 0xFFFFFFFF;
  struct Case {
    const char* what;
    std::uint64_t header_compressed, header_uncompressed;
    std::vector<std::uint8_t> extra;
    std::uint64_t compressed, uncompressed;
    bool zip64;
  };
  // The record lists the uncompressed size before the compressed one, and holds a value only for a
  // marked size. With both marked, {5000000000, 6000000000} gives 5000000000 uncompressed and
  // 6000000000 compressed, the reverse of the column order here. A marked size whose value is
  // missing keeps its mark, and zip64 tells that the record was met, even if it changed nothing.
  const Case cases[] = {
      {"both marked", marked, marked, record(1, {5000000000, 6000000000}), 6000000000, 5000000000, true},
      {"only the uncompressed size marked", 100, marked, record(1, {7000000000}), 100, 7000000000, true},
      {"only the compressed size marked: it comes first", marked, 100, record(1, {7000000000}), 7000000000, 100, true},
      {"nothing marked: the header's sizes stay", 10, 20, record(1, {1, 2}), 10, 20, true},
      {"after another record", marked, marked, concat(record(0x5455, {9}), record(1, {30, 40})), 40, 30, true},
      {"record cut short after the first size", marked, marked, record(1, {77}), marked, 77, true},
      {"record declared longer than the field", marked, marked, record(1, {88}, 16), marked, 88, true},
      {"no ZIP64 record", marked, marked, record(0x7875, {1, 2}), marked, marked, false},
      {"fewer than 4 bytes", 1, 2, {1, 0, 8}, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LocalEntry e;
    e.compressed_size = c.header_compressed;
    e.uncompressed_size = c.header_uncompressed;
    apply_local_extra(c.extra, e);
    EXPECT_EQ(e.compressed_size, c.compressed);
    EXPECT_EQ(e.uncompressed_size, c.uncompressed);
    EXPECT_EQ(e.zip64, c.zip64);
  }
}

// A local header after its signature: the fields from the version needed to the extra length, the name,
// the extra field.
std::vector<std::uint8_t> header_body(const std::string& name, const std::vector<std::uint8_t>& extra) {
  std::vector<std::uint8_t> out;
  test::put16(out, 20);
  // Bit 3 announces a data descriptor and bit 11 a UTF-8 name; bit 0 is clear, so the entry is not
  // encrypted.
  test::put16(out, 0x0808);
  test::put16(out, 8);
  test::put16(out, dos_time(12, 0, 0));
  test::put16(out, dos_date(2025, 1, 1));
  test::put32(out, 0xCAFEBABE);
  // The compressed size comes first here, unlike in the ZIP64 record.
  test::put32(out, 1234);
  test::put32(out, 5678);
  test::put16(out, static_cast<std::uint16_t>(name.size()));
  test::put16(out, static_cast<std::uint16_t>(extra.size()));
  out.insert(out.end(), name.begin(), name.end());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The sender is destroyed on return, so the input ends right after these bytes; the test of cut
// headers depends on that end.
StreamInput input_of(std::vector<std::uint8_t> bytes) {
  auto [sender, receiver] = make_channel<PlainChunk>(0);
  EXPECT_TRUE(sender.send(PlainChunk(bytes.begin(), bytes.end())));
  return StreamInput(ChunkInput{std::move(receiver), {}, 0});
}

TEST(LocalHeader, ReadsTheFieldsAndTheNameInUtf8OrTheOemCodePage) {
  struct Case {
    std::string raw;
    std::string name;
  };
  // header_body sets the UTF-8 flag for every name, so the last case also shows that bytes which
  // are not valid UTF-8 are read in the OEM code page in spite of the flag.
  const Case cases[] = {
      {"docs/a.txt", "docs/a.txt"},
      {"\xd0\xb7\xd0\xb2\xd1\x96\xd1\x82.txt", "звіт.txt"},
      {"\x81" "ber/", "\xc3\xbc" "ber/"},  // CP437 0x81 is ü (English interface)
  };
  for (const Case& c : cases) {
    StreamInput input = input_of(header_body(c.raw, record(0x5455, {1})));
    auto e = read_local_header(input);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, c.name);
    EXPECT_EQ(e->flags, 0x0808);
    EXPECT_TRUE(e->has_descriptor());
    EXPECT_FALSE(e->encrypted());
    EXPECT_EQ(e->method, 8);
    EXPECT_EQ(e->crc32, 0xCAFEBABE);
    EXPECT_EQ(e->compressed_size, 1234u);
    EXPECT_EQ(e->uncompressed_size, 5678u);
    EXPECT_FALSE(e->zip64);
    EXPECT_TRUE(e->modified.has_value());
    EXPECT_EQ(e->is_directory(), c.name.ends_with('/'));
    // The extra field must be consumed too, or the entry's data would be read from the middle of
    // the header.
    EXPECT_TRUE(input.available().empty());
  }
}

// The size 32 counts 4 reserved bytes, the tag and its size at 2 each, and three 8-byte times. The
// access and creation times are one and two ticks later, so a reader that took the wrong one would
// fail the comparison.
std::vector<std::uint8_t> ntfs_record(std::uint64_t modified) {
  std::vector<std::uint8_t> out;
  test::put16(out, 0x000A);
  test::put16(out, 32);
  test::put32(out, 0);   // reserved
  test::put16(out, 1);   // the times' tag
  test::put16(out, 24);
  test::put64(out, modified);
  test::put64(out, modified + 1);  // last access
  test::put64(out, modified + 2);  // creation
  return out;
}

// The size 13 is one flags byte and three 4-byte times. The times differ by a second, so only the
// modification time matches the expected value.
std::vector<std::uint8_t> timestamp_record(std::int32_t unix_seconds) {
  std::vector<std::uint8_t> out;
  test::put16(out, 0x5455);
  test::put16(out, 13);
  out.push_back(7);  // modification, access and creation times follow, as local headers carry them
  test::put32(out, static_cast<std::uint32_t>(unix_seconds));
  test::put32(out, static_cast<std::uint32_t>(unix_seconds + 1));
  test::put32(out, static_cast<std::uint32_t>(unix_seconds + 2));
  return out;
}

// The UTC time of an NTFS or extended timestamp record comes before the DOS time, which is local time
// in the writer's zone; the NTFS one wins, being the finer.
TEST(LocalHeader, TheTimeOfAnNtfsOrExtendedTimestampRecordComesBeforeTheDosTime) {
  test::ScopedTimeZone zone("Europe/Kyiv");
  // NTFS time counts 100 ns ticks from 1601; this is the count at the start of 1970, and each Unix
  // second adds 10000000.
  constexpr std::uint64_t ticks_1970 = 116444736000000000ULL;
  constexpr std::int32_t unix_time = 1700000000;
  // A different moment from unix_time, so the result shows which record won, and with a fraction
  // of a second (0.1234567), so a loss of precision shows as well.
  constexpr std::uint64_t ntfs_time = ticks_1970 + 1650000000ULL * 10000000 + 1234567;
  // Widened before multiplying, as 1700000000 * 10000000 does not fit in 32 bits.
  const std::uint64_t from_timestamp = ticks_1970 + std::uint64_t{unix_time} * 10000000;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> extra;
    std::optional<std::uint64_t> expected;
  };
  // In the last case only header_body's DOS time is left, noon on 1 January 2025, read in the zone
  // set above.
  const Case cases[] = {
      {"NTFS", ntfs_record(ntfs_time), ntfs_time},
      {"extended timestamp", timestamp_record(unix_time), from_timestamp},
      {"both, the timestamp first", concat(timestamp_record(unix_time), ntfs_record(ntfs_time)), ntfs_time},
      {"a zero NTFS time is passed over", concat(ntfs_record(0), timestamp_record(unix_time)), from_timestamp},
      {"after the ZIP64 record", concat(record(1, {5678, 1234}), timestamp_record(unix_time)), from_timestamp},
      {"neither: the DOS time", record(0x7875, {1}), local(2025, 1, 1, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamInput input = input_of(header_body("t.txt", c.extra));
    auto e = read_local_header(input);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->modified, c.expected);
  }
}

TEST(LocalHeader, AnInputEndingInsideTheHeaderIsTheStructureMessage) {
  const auto whole = header_body("name.txt", record(1, {1, 2}));
  // The fixed fields take 26 bytes, the name 8 and the extra field 20, 54 in all. The cuts leave
  // nothing, part of the fixed fields (1, 25), those fields alone (26), a name one byte short
  // (33), no extra field (34), and an extra field without its last byte (53).
  for (std::size_t cut : {0ul, 1ul, 25ul, 26ul, 33ul, 34ul, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    StreamInput input = input_of(std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    auto e = read_local_header(input);
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().text(), "damaged archive: unexpected ZIP structure");
  }
}

}  // namespace
}  // namespace brosk
