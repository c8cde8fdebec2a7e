// The ISO 9660 reader's parts on crafted bytes: recording times, Rock Ridge entries, directory records.
#include <gtest/gtest.h>

#include "core/file_time.hpp"
#include "formats/iso9660/iso_directory.hpp"
#include "formats/iso9660/iso_time.hpp"
#include "formats/iso9660/rock_ridge.hpp"
#include "support/iso_builder.hpp"

namespace brosk::test {
namespace {

// The seven bytes are years since 1900, month, day, hour, minute, second and a signed offset from
// UTC in quarter hours. No value in unix_seconds means that the reader must give no time.
struct TimeCase {
  const char* label;
  std::array<std::uint8_t, 7> bytes;
  std::optional<std::int64_t> unix_seconds;
};

TEST(IsoRecordTime, Table) {
  // An offset of 8 is +2 hours, so 12:00 local is 10:00 UTC; 0xFC is -4, one hour west, so it is
  // 13:00 UTC. Month and day are checked only against 1 to 12 and 1 to 31, not against each other:
  // 31 February 2001 runs on past the 28th to 3 March. The lower limit applies after the offset,
  // so midnight on 1 January 1970 at UTC+1 is 3600 seconds too early.
  const std::vector<TimeCase> table = {
      {"plain", {120, 1, 1, 0, 0, 0, 0}, 1577836800},
      {"UTC+2 moves 12:00 local to 10:00 UTC", {120, 1, 1, 12, 0, 0, 8}, 1577836800 + 10 * 3600},
      {"UTC-1 moves it on an hour", {120, 1, 1, 12, 0, 0, 0xFC}, 1577836800 + 13 * 3600},
      {"the epoch itself", {70, 1, 1, 0, 0, 0, 0}, 0},
      {"a second before 1970", {69, 12, 31, 23, 59, 59, 0}, std::nullopt},
      {"before 1970 only by its offset", {70, 1, 1, 0, 0, 0, 4}, std::nullopt},
      {"31 February is 3 March", {101, 2, 31, 0, 0, 0, 0}, 983577600},
      {"hour 25 is 1 AM the next day", {120, 1, 1, 25, 0, 0, 0}, 1577836800 + 25 * 3600},
      {"month 0", {120, 0, 1, 0, 0, 0, 0}, std::nullopt},
      {"month 13", {120, 13, 1, 0, 0, 0, 0}, std::nullopt},
      {"day 0", {120, 1, 0, 0, 0, 0, 0}, std::nullopt},
      {"day 32", {120, 1, 32, 0, 0, 0, 0}, std::nullopt},
      {"leap day", {124, 2, 29, 0, 0, 0, 0}, 1709164800},
  };
  for (const TimeCase& c : table) {
    const auto time = iso_record_time(c.bytes);
    if (!c.unix_seconds) {
      EXPECT_FALSE(time) << c.label;
    } else {
      ASSERT_TRUE(time) << c.label;
      EXPECT_EQ(*time, file_time_from_unix(*c.unix_seconds)) << c.label;
    }
  }
}

// Stands in where the area has no continuation entry: a call fails the test, and the empty result
// lets the parser return normally.
IoResult<std::vector<std::uint8_t>> no_continuation(std::uint32_t, std::uint32_t, std::uint32_t) {
  ADD_FAILURE() << "no continuation area expected";
  return std::vector<std::uint8_t>{};
}

// Joins entries end to end, as they lie in a record's system use area.
IsoBytes cat(std::initializer_list<IsoBytes> parts) {
  IsoBytes out;
  for (const IsoBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(RockRidge, NamePiecesFlagsAndLinks) {
  struct Case {
    const char* label;
    IsoBytes area;
    std::optional<std::string> name;
  };
  // An entry without a name, 12 bytes long as its third byte says. Placed between two name pieces,
  // it shows that they need not be adjacent.
  const IsoBytes px = {'P', 'X', 12, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // An entry starts with two letters, its length and a version, so a length of 3 cannot cover even
  // that head and parsing stops there. Stopping is no error: the name gathered so far is kept. The
  // current and parent directory flags leave no name, even if a piece came before.
  const std::vector<Case> table = {
      {"one piece", cat({px, susp_nm("long name.txt")}), "long name.txt"},
      {"pieces joined, continue flag or not", cat({susp_nm("first-", 1), px, susp_nm("second")}), "first-second"},
      {"current directory", susp_nm("x", 0x02), std::nullopt},
      {"parent directory after a piece", cat({susp_nm("x"), susp_nm("", 0x04)}), std::nullopt},
      {"no NM", px, std::nullopt},
      {"entry too short stops", cat({susp_nm("a"), IsoBytes{'Z', 'Z', 3, 1}, susp_nm("b")}), "a"},
      {"entry past the area stops", cat({susp_nm("a"), IsoBytes{'N', 'M', 40, 1, 0, 'b'}}), "a"},
      {"invalid UTF-8 replaced", susp_nm("a\xff"), "a\xEF\xBF\xBD"},
      {"empty area", {}, std::nullopt},
  };
  for (const Case& c : table) {
    auto rr = read_rock_ridge(c.area, no_continuation);
    ASSERT_TRUE(rr) << c.label;
    EXPECT_EQ(rr->name, c.name) << c.label;
  }
  auto links = read_rock_ridge(cat({susp_cl(1234), susp_re()}), no_continuation);
  ASSERT_TRUE(links);
  EXPECT_EQ(links->child_link, 1234u);
  EXPECT_TRUE(links->relocated);
}

TEST(RockRidge, ContinuationAreaReadOnceAndBounded) {
  std::vector<std::array<std::uint32_t, 3>> reads;
  // The continuation area ends with a further continuation entry, pointing to sector 99, to show
  // that the chain is followed once only.
  const IsoBytes rest = cat({susp_nm(std::string(150, 'b')), susp_ce(99, 0, 100)});
  auto read = [&](std::uint32_t sector, std::uint32_t offset, std::uint32_t length) -> IoResult<IsoBytes> {
    reads.push_back({sector, offset, length});
    return rest;
  };
  // The name begins in the record with 100 letters and goes on in the continuation area with 150
  // more. The requested length of 100000 has to be cut to the cap before the read, so that a
  // damaged length cannot cause a huge one.
  auto rr = read_rock_ridge(cat({susp_nm(std::string(100, 'a'), 1), susp_ce(40, 512, 100000)}), read);
  ASSERT_TRUE(rr);
  EXPECT_EQ(rr->name, std::string(100, 'a') + std::string(150, 'b'));
  ASSERT_EQ(reads.size(), 1u);  // the second CE, inside the continuation area, is not followed
  EXPECT_EQ(reads[0], (std::array<std::uint32_t, 3>{40, 512, rock_ridge_continuation_cap}));

  auto failing = [](std::uint32_t, std::uint32_t, std::uint32_t) -> IoResult<IsoBytes> {
    return io_fail(IoErrorKind::UnexpectedEof, "cut");
  };
  // A failed read is passed on with its own kind rather than ending in a result without a name.
  auto failed = read_rock_ridge(susp_ce(40, 0, 10), failing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), IoErrorKind::UnexpectedEof);
}

IoResult<std::vector<IsoEntry>> parse(const IsoBytes& bytes, bool joliet = false) {
  return read_iso_directory(bytes, joliet, no_continuation);
}

TEST(IsoDirectory, NamesFromIdentifiersRockRidgeAndJoliet) {
  // The version after the semicolon goes first and then the trailing dots, so "NOEXT.;1" becomes
  // "NOEXT". A Rock Ridge name is cut at its semicolon as well: "a;b" gives "a". SELF has a Rock
  // Ridge entry that yields no name, so the identifier is used.
  const IsoBytes dir = iso_directory(
      20, 20,
      {iso_record({"README.TXT;1", 30, 5}), iso_record({"NOEXT.;1", 31, 5}),
       iso_record({"RRNAME.;1", 32, 5, 0, susp_nm("a;b")}),
       iso_record({"SELF.;1", 33, 5, 0, susp_nm("ignored", 0x02)}),
       iso_record({"DOTS...", 34, 5}), iso_record({"SUB", 40, 2048, 0x02})});
  auto entries = parse(dir);
  ASSERT_TRUE(entries) << entries.error().message();
  std::vector<std::string> names;
  for (const IsoEntry& e : *entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "NOEXT", "a", "SELF", "DOTS", "SUB"}));
  EXPECT_TRUE(entries->back().is_dir);
  EXPECT_EQ(entries->front().time, file_time_from_unix(1577836800));

  // Joliet: big-endian UTF-16, a last odd byte ignored, an unpaired surrogate replaced; no Rock Ridge.
  const std::string joliet_id = std::string("\0M\0i\xD8\x01\0x", 8) + '\x41';
  // The nine identifier bytes are read in pairs: 004D and 0069 are "Mi", D801 is a high surrogate
  // with no partner and becomes U+FFFD, 0078 is "x", and the final 41 is left over.
  const IsoBytes jdir = iso_directory(
      20, 20, {iso_record({joliet_id, 30, 5, 0, susp_nm("not consulted")})});
  auto jentries = parse(jdir, true);
  ASSERT_TRUE(jentries) << jentries.error().message();
  ASSERT_EQ(jentries->size(), 1u);
  EXPECT_EQ((*jentries)[0].name, "Mi\xEF\xBF\xBDx");
}

TEST(IsoDirectory, RecordsAcrossSectorsMultiExtentAndAttributes) {
  // Flag 0x80 says that the file goes on in the next record, so the two records for A become one
  // entry with two extents, in record order.
  IsoBytes dir = iso_directory(20, 20, {iso_record({"A.;1", 30, 2048, 0x80}), iso_record({"A.;1", 31, 100})});
  // The zero length byte after A's records, mid-sector: the rest of that sector holds nothing.
  dir.resize(4096, 0);
  const IsoBytes b = iso_record({"B.;1", 40, 7, 0, {}, 2});
  // B starts exactly at the second sector; a reader that took the first zero length for the end of
  // the directory would miss it.
  std::copy(b.begin(), b.end(), dir.begin() + 2048);
  auto entries = parse(dir);
  ASSERT_TRUE(entries) << entries.error().message();
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].extents, (std::vector<IsoExtent>{{30, 2048}, {31, 100}}));
  EXPECT_EQ((*entries)[1].name, "B");
  EXPECT_EQ((*entries)[1].extents, (std::vector<IsoExtent>{{42, 7}}));  // after 2 attribute sectors

  // Records laid end to end so that the ninth crosses into the next sector.
  IsoBytes crossing;
  // With 33 fixed bytes and a 5-byte identifier, the first eight records take 38 + 210 = 248 bytes
  // each, 1984 in all. The ninth takes 98 and ends at 2082, past the sector's 2048.
  for (int i = 0; i < 9; ++i) {
    const IsoBytes r = iso_record({"F" + std::to_string(i) + ".;1", 60u + i, 9, 0,
                                   IsoBytes(i == 8 ? 60 : 210, 0)});
    crossing.insert(crossing.end(), r.begin(), r.end());
  }
  ASSERT_GT(crossing.size(), 2048u);
  crossing.resize(4096, 0);
  auto crossed = parse(crossing);
  ASSERT_TRUE(crossed) << crossed.error().message();
  ASSERT_EQ(crossed->size(), 9u);
  EXPECT_EQ(crossed->back().name, "F8");
}

TEST(IsoDirectory, DamagedRecords) {
  IsoBytes short_record(2048, 0);
  // The shortest possible record is 34 bytes: 33 fixed ones and one of identifier.
  short_record[0] = 33;
  IsoBytes past_end = iso_record({"X.;1", 30, 1});
  // The length byte still states the full record, so the record now claims 4 bytes more than the
  // directory has.
  past_end.resize(past_end.size() - 4);
  IsoBytes long_name = iso_record({"X.;1", 30, 1});
  // Byte 32 is the identifier's length. 200 bytes would still fit in the 2048-byte buffer, so the
  // check has to be against the record's own length.
  long_name[32] = 200;
  long_name.resize(2048, 0);
  for (const auto& [label, bytes, text] : std::vector<std::tuple<const char*, IsoBytes, std::string>>{
           {"length under 34", short_record, "ISO: damaged directory record"},
           {"past the directory's end", past_end, "ISO: damaged directory record"},
           {"name past its record", long_name, "ISO: damaged name in directory"}}) {
    auto entries = parse(bytes);
    ASSERT_FALSE(entries) << label;
    EXPECT_EQ(entries.error().message(), text) << label;
    // All three count as invalid data, even the cut record, which is not reported as an unexpected
    // end of file.
    EXPECT_EQ(entries.error().kind(), IoErrorKind::InvalidData) << label;
  }
}

}  // namespace
}  // namespace brosk::test
