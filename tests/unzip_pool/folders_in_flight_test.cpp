// Entries of several folders decoded at once, out of entry order: the error reported is still the first
// damaged entry's, every entry before it is whole, and a later entry of a name still replaces the
// earlier one.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;
using test::ZipTestEntry;

using Contents = std::map<std::string, std::vector<std::uint8_t>>;

// `count` small files in folder, named folder/f-000, folder/f-001, ...; contents gets each one's bytes.
void add_folder(std::vector<ZipTestEntry>& entries, Contents& contents, const std::string& folder, int count,
                int seed) {
  for (int i = 0; i < count; ++i) {
    const std::string name = fmt::format("{}/f-{:03}", folder, i);
    contents[name] = test::compressible_bytes(200 + static_cast<std::size_t>(i % 7) * 100, seed + i);
    entries.push_back(test::deflated_entry(name, contents[name]));
  }
}

TEST(FoldersInFlight, TheFirstDamagedEntryIsReportedAndEveryEarlierOneIsWhole) {
  // The damaged entry late in folder a comes first; the one that starts folder b is reached at once by
  // a worker looking for a folder of its own, and fails first.
  struct Case {
    const char* what;
    int first_bad;  // index in folder a
    int second_bad; // index in folder b
  };
  const Case cases[] = {{"late in a, first of b", 250, 0}, {"first of a, late in b", 0, 90}, {"both late", 299, 99}};
  for (const Case& c : cases) {
    std::vector<ZipTestEntry> entries;
    Contents contents;
    add_folder(entries, contents, "a", 300, 1);
    add_folder(entries, contents, "b", 100, 1000);
    entries[static_cast<std::size_t>(c.first_bad)].crc32 ^= 1;
    entries[static_cast<std::size_t>(300 + c.second_bad)].data[3] ^= 0x55;
    test::TempDir dir;
    const fs::path zip = dir / "two-bad.zip";
    test::write_file(zip, test::build_zip(entries));
    const std::string first = fmt::format("a/f-{:03}", c.first_bad);
    for (unsigned workers : {0u, 1u, 2u, 4u, 16u}) {
      for (int round = 0; round < (workers > 1 ? 5 : 1); ++round) {
        SCOPED_TRACE(fmt::format("{}, {} workers, round {}", c.what, workers, round));
        const fs::path out = dir / fmt::format("out-{}-{}", workers, round);
        auto result = test::extract_file(zip, out, {.workers = workers});
        ASSERT_FALSE(result);
        ASSERT_EQ(result.error().text(), "damaged archive entry: " + first);
        for (int i = 0; i < c.first_bad; ++i) {
          const std::string name = fmt::format("a/f-{:03}", i);
          ASSERT_EQ(test::read_file(out / name), contents[name]) << name;
        }
        EXPECT_FALSE(fs::exists(out / first));
        fs::remove_all(out);
      }
    }
  }
}

TEST(FoldersInFlight, ALaterEntryOfANameReplacesTheEarlierOneWhileOtherFoldersRun) {
  // The earlier same.txt is large (many blocks on one worker) and the later one small, with the files of
  // other folders between them; the name also comes back within its folder after another folder's run.
  const auto first = test::compressible_bytes(3u << 20, 7);
  const auto later = test::compressible_bytes(1500, 8);
  const auto third = test::compressible_bytes(900, 9);
  std::vector<ZipTestEntry> entries;
  Contents contents;
  add_folder(entries, contents, "a", 50, 1);
  entries.push_back(test::deflated_entry("a/same.txt", first));
  add_folder(entries, contents, "b", 200, 100);
  add_folder(entries, contents, "c", 200, 400);
  entries.push_back(test::deflated_entry("a/same.txt", later));
  entries.push_back(test::stored_entry("c/f-010", third));
  contents["c/f-010"] = third;
  add_folder(entries, contents, "d", 100, 800);
  test::TempDir dir;
  const fs::path zip = dir / "replace.zip";
  test::write_file(zip, test::build_zip(entries));
  for (unsigned workers : {0u, 2u, 16u}) {
    for (int round = 0; round < (workers > 1 ? 5 : 1); ++round) {
      SCOPED_TRACE(fmt::format("{} workers, round {}", workers, round));
      const fs::path out = dir / "out";
      auto result = test::extract_file(zip, out, {.workers = workers});
      ASSERT_TRUE(result) << display_archive_error(result.error());
      EXPECT_EQ(test::read_file(out / "a" / "same.txt"), later);
      EXPECT_EQ(test::list_tree(out).size(), 4u + contents.size() + 1);
      for (const auto& [name, bytes] : contents) ASSERT_EQ(test::read_file(out / name), bytes) << name;
      fs::remove_all(out);
    }
  }
}

}  // namespace
}  // namespace brosk
