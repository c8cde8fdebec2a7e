/*
 * Checks how a volume file name is split into stem and number, how it is built again, and how a
 * whole set is found on disk from any one of its members. The tables pair names or folder contents
 * with the expected result, and find_volumes answers with one of three variants: not numbered,
 * numbered, or missing a volume. The current folder and the interface language belong to the whole
 * process, so tests that change them save the old value and put it back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "locales/language.hpp"
#include "support/test_support.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

TEST(ParseVolumeName, Table) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::string, std::uint32_t>> expected;
  };
  // A number needs at least three ASCII digits, must not be zero and must fit 32 bits: 4294967295
  // is accepted, one more is not. The stem before the last dot must not be empty, so ".001" fails
  // while "..001" gives the stem ".".
  const Case cases[] = {
      {"x.zip.001", std::pair("x.zip", 1u)},
      {"x.7z.010", std::pair("x.7z", 10u)},
      {"x.tar.gz.999", std::pair("x.tar.gz", 999u)},
      {"x.1000", std::pair("x", 1000u)},
      {"x.0000000000000000007", std::pair("x", 7u)},  // leading zeros do not count towards the limit
      {"x.4294967295", std::pair("x", 4294967295u)},
      {"x.4294967296", std::nullopt},
      {"x.99999999999999999999999", std::nullopt},
      {"x.01", std::nullopt},
      {".001", std::nullopt},
      {"x.000", std::nullopt},
      {"x.+01", std::nullopt},
      {"x.+001", std::nullopt},
      {"x.-001", std::nullopt},
      {"x. 001", std::nullopt},
      {"x.00a", std::nullopt},
      {"x.٠٠١", std::nullopt},  // Arabic-Indic digits are not ASCII digits
      {"x.001.zip", std::nullopt},
      {"001", std::nullopt},
      {"", std::nullopt},
      {"..001", std::pair(".", 1u)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_volume_name(c.name), c.expected) << c.name;
  }
}

TEST(VolumeFileName, PadsToThreeDigitsAndGrowsBeyond) {
  EXPECT_EQ(volume_file_name("x.zip", 1), "x.zip.001");
  EXPECT_EQ(volume_file_name("x.zip", 42), "x.zip.042");
  EXPECT_EQ(volume_file_name("x.zip", 999), "x.zip.999");
  EXPECT_EQ(volume_file_name("x.zip", 1000), "x.zip.1000");
  EXPECT_EQ(volume_file_name("x", 4294967295u), "x.4294967295");
  // Building a name and parsing it must give the same pair back, both where zeros are added (1
  // becomes 001) and where the number is longer than the padding.
  for (std::uint32_t n : {1u, 7u, 100u, 1001u, 4294967295u}) {
    EXPECT_EQ(parse_volume_name(volume_file_name("a.b", n)), std::pair(std::string("a.b"), n));
  }
}

// One row of the FindVolumes table. The outcome decides which of the last two fields is compared:
// volumes for Numbered, missing for Missing.
struct SetCase {
  const char* label;
  std::vector<std::string> files;    // created in the folder, in this order
  std::vector<std::string> folders;  // created as folders
  std::string queried;
  // Expected: NotNumbered, Numbered with these volume names, or Missing with this number.
  enum { NotNumbered, Numbered, Missing } outcome;
  std::vector<std::string> volumes;
  std::uint32_t missing = 0;
};

// Both ends are included, so 1 to 3 gives .001, .002 and .003. The value of to must stay below the
// 32-bit maximum, or n would wrap round and the loop would not end.
std::vector<std::string> numbered(const std::string& stem, std::uint32_t from, std::uint32_t to) {
  std::vector<std::string> names;
  for (std::uint32_t n = from; n <= to; ++n) names.push_back(volume_file_name(stem, n));
  return names;
}

TEST(FindVolumes, Table) {
  const std::vector<std::string> ten = numbered("x.zip", 1, 10);
  const std::vector<std::string> past_999 = numbered("big", 1, 1003);
  // The search counts up from 1 whichever member was queried, so a set without its first volume
  // reports 1 as missing. After a hole it still looks for later volumes, up to a limit: with 001
  // and 1001 present, the 999 absent numbers 2 to 1000 are reported as a gap, but with 1002 there
  // are 1000 absent numbers and the set simply ends at 001. The name x.zip.0001 parses as number
  // 1, whose file would be x.zip.001, hence the missing 1.
  const SetCase cases[] = {
      {"not a volume name", {"x.zip"}, {}, "x.zip", SetCase::NotNumbered, {}},
      {"two digits", {"x.01"}, {}, "x.01", SetCase::NotNumbered, {}},
      {".001 alone has no name", {".001"}, {}, ".001", SetCase::NotNumbered, {}},
      {"x.001 alone", {"x.001"}, {}, "x.001", SetCase::Numbered, {"x.001"}},
      {"three found from the middle", numbered("x.zip", 1, 3), {}, "x.zip.002", SetCase::Numbered,
       numbered("x.zip", 1, 3)},
      {".zip.001 to .zip.010", ten, {}, "x.zip.001", SetCase::Numbered, ten},
      {".zip.001 to .zip.010 from the last", ten, {}, "x.zip.010", SetCase::Numbered, ten},
      {"a missing middle volume", {"x.zip.001", "x.zip.002", "x.zip.004"}, {}, "x.zip.001", SetCase::Missing, {}, 3},
      {"the first volume missing", {"x.zip.002"}, {}, "x.zip.002", SetCase::Missing, {}, 1},
      {"a name that merely looks numbered", {"photo.2024"}, {}, "photo.2024", SetCase::Missing, {}, 1},
      {"a folder ends the set", {"x.zip.001", "x.zip.003"}, {"x.zip.002"}, "x.zip.001", SetCase::Missing, {}, 2},
      {"a folder ends the set, nothing after it", {"x.zip.001"}, {"x.zip.002"}, "x.zip.001", SetCase::Numbered,
       {"x.zip.001"}},
      {"a gap of 999 is still seen", {"x.zip.001", "x.zip.1001"}, {}, "x.zip.001", SetCase::Missing, {}, 2},
      {"a gap of 1000 is not", {"x.zip.001", "x.zip.1002"}, {}, "x.zip.001", SetCase::Numbered, {"x.zip.001"}},
      {"four-digit padding is another name", {"x.zip.0001"}, {}, "x.zip.0001", SetCase::Missing, {}, 1},
      {"a set that runs past 999", past_999, {}, "big.1002", SetCase::Numbered, past_999},
      {"volumes past 999 without the first", numbered("big", 995, 1003), {}, "big.1000", SetCase::Missing, {}, 1},
      {"the highest number alone", {"x.4294967295"}, {}, "x.4294967295", SetCase::Missing, {}, 1},
      {"another stem does not count", {"x.zip.001", "y.zip.002"}, {}, "x.zip.001", SetCase::Numbered, {"x.zip.001"}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.label);
    // A new folder for each row keeps the files of one case from counting as volumes in the next.
    test::TempDir dir;
    for (const auto& f : c.files) test::write_file(dir / f, f);
    for (const auto& f : c.folders) fs::create_directory(dir / f);
    const VolumeSet set = find_volumes(dir / c.queried);
    switch (c.outcome) {
      case SetCase::NotNumbered: EXPECT_TRUE(std::holds_alternative<VolumeSetNotNumbered>(set)); break;
      case SetCase::Numbered: {
        const auto* found = std::get_if<VolumeSetNumbered>(&set);
        // A failing ASSERT here returns from the whole test, so the remaining rows are not run;
        // the trace label tells which row it was.
        ASSERT_NE(found, nullptr);
        // The archive path is the queried path without its number. Numbered and Missing rows all
        // have names that parse, so the optional can be dereferenced.
        EXPECT_EQ(found->archive, dir / parse_volume_name(c.queried)->first);
        std::vector<fs::path> expected;
        for (const auto& v : c.volumes) expected.push_back(dir / v);
        EXPECT_EQ(found->volumes, expected);
        break;
      }
      case SetCase::Missing: {
        const auto* missing = std::get_if<VolumeSetMissing>(&set);
        ASSERT_NE(missing, nullptr);
        // Here the result carries only the stem, without the folder.
        EXPECT_EQ(missing->name, parse_volume_name(c.queried)->first);
        EXPECT_EQ(missing->first_missing, c.missing);
        break;
      }
    }
  }
}

TEST(FindVolumes, LinksCountByWhatTheyReach) {
  test::TempDir dir;
  test::write_file(dir / "elsewhere.bin", "data");
  test::write_file(dir / "x.zip.001", "one");
  // A link to a regular file counts as a volume and is listed under the link's own name, not that
  // of its target.
  ASSERT_EQ(::symlink((dir / "elsewhere.bin").c_str(), (dir / "x.zip.002").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "x.zip.003").c_str()), 0);
  const VolumeSet found = find_volumes(dir / "x.zip.001");
  // A dangling link is no volume: the set ends before it.
  const auto* set = std::get_if<VolumeSetNumbered>(&found);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->volumes, (std::vector<fs::path>{dir / "x.zip.001", dir / "x.zip.002"}));
}

TEST(FindVolumes, ABareNameLooksInTheCurrentFolder) {
  test::TempDir dir;
  test::write_file(dir / "x.zip.001", "one");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  const VolumeSet set = find_volumes("x.zip.001");
  // Restored before the assertions, since a failing ASSERT would otherwise leave later tests in a
  // folder that is about to go away.
  fs::current_path(saved);
  const auto* found = std::get_if<VolumeSetNumbered>(&set);
  ASSERT_NE(found, nullptr);
  // The folder "." is part of the result. Paths compare element by element, so "./x.zip" and
  // "x.zip" are not equal.
  EXPECT_EQ(found->archive, fs::path(".") / "x.zip");
  EXPECT_EQ(found->volumes, std::vector<fs::path>{fs::path(".") / "x.zip.001"});
}

TEST(FindVolumes, ANameThatIsNotUtf8IsNotNumbered) {
  test::TempDir dir;
  // The byte 0xFF never occurs in UTF-8, so the name is refused although its ending .001 is well
  // formed.
  const std::string name = "bad\xff.001";
  test::write_file(dir / name, "x");
  EXPECT_TRUE(std::holds_alternative<VolumeSetNotNumbered>(find_volumes(dir / name)));
  // Appending an empty path leaves a trailing separator, so there is no file name to parse.
  EXPECT_TRUE(std::holds_alternative<VolumeSetNotNumbered>(find_volumes(dir.path() / "")));
}

TEST(MissingVolumeMessage, NamesTheMissingVolumeFileAndTheArchive) {
  const UiLanguage saved = interface_language();
  // The stem itself contains {0} and {1}, which must appear unchanged in the text; filling
  // placeholders inside already inserted text would damage the name. The number 3 shows up padded,
  // as .003.
  const VolumeSetMissing missing{"photos {0}{1}.zip", 3};
  set_current_language(UiLanguage::En);
  EXPECT_EQ(missing_volume_message(missing), "volume photos {0}{1}.zip.003 of archive “photos {0}{1}.zip” is missing");
  set_current_language(UiLanguage::Uk);
  EXPECT_EQ(missing_volume_message(missing), "не вистачає тому photos {0}{1}.zip.003 архіву «photos {0}{1}.zip»");
  set_current_language(saved);
}

}  // namespace
}  // namespace brosk
