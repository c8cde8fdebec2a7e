// The guard's free-space rules inside parallel extraction: the pre-check against the announced total
// refuses before anything is written, a selection skips it, an archive with data descriptors announces
// nothing, and past the announced size a low disk stops the entry a worker is writing.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "locales/language.hpp"
#include "platform/disk_space.hpp"
#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;
using test::ZipTestEntry;

class FreeSpace : public ::testing::Test {
 protected:
  void SetUp() override { set_current_language(UiLanguage::En); }
  void TearDown() override {
    set_free_space_override({});
    set_current_language(UiLanguage::En);
  }

  // The disk answers `first` to the first question and `later` to every other one.
  void disk_answers(std::uint64_t first, std::uint64_t later) {
    questions_ = std::make_shared<std::atomic<int>>(0);
    set_free_space_override([first, later, asked = questions_](const fs::path&) -> std::optional<std::uint64_t> {
      return asked->fetch_add(1) == 0 ? first : later;
    });
  }
  int questions() const { return questions_ ? questions_->load() : 0; }

  fs::path zip_of(const std::string& name, const std::vector<ZipTestEntry>& entries) const {
    const fs::path p = dir_ / name;
    test::write_file(p, test::build_zip(entries));
    return p;
  }

  // Two small entries: 300,000 + 5,000 bytes, one megabyte once rounded up.
  std::vector<ZipTestEntry> small_entries() const {
    return {test::stored_entry("d/", {}), test::deflated_entry("d/a.txt", test::compressible_bytes(300000, 1)),
            test::stored_entry("b.txt", test::compressible_bytes(5000, 2))};
  }

  // One entry of 40 MiB that deflates to little, so a worker decodes it and passes the first
  // free-space question at 32 MiB of output; then a small one.
  static std::vector<ZipTestEntry> large_entries() {
    static const ZipTestEntry large = test::deflated_entry("large.log", std::vector<std::uint8_t>(40u << 20, 'x'), 1);
    return {large, test::stored_entry("after.txt", test::compressible_bytes(5000, 3))};
  }

  test::TempDir dir_;
  std::shared_ptr<std::atomic<int>> questions_;
};

TEST_F(FreeSpace, PreCheckRefusesBeforeAnyEntryIsWritten) {
  const fs::path zip = zip_of("small.zip", small_entries());
  for (UiLanguage language : {UiLanguage::En, UiLanguage::Uk}) {
    set_current_language(language);
    disk_answers(1, 1);
    const fs::path out = dir_ / (language == UiLanguage::En ? "en" : "uk");
    auto result = test::extract_file(zip, out, {.workers = 2});
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message);
    EXPECT_EQ(result.error().text(), language == UiLanguage::En
                                            ? "Not enough disk space: 1 MB needed, 1 MB free."
                                            : "Недостатньо місця на диску: потрібно 1 МБ, вільно 1 МБ.");
    EXPECT_TRUE(test::list_tree(out).empty());
  }
}

TEST_F(FreeSpace, ASelectionSkipsThePreCheck) {
  const fs::path zip = zip_of("small.zip", small_entries());
  disk_answers(1, 1);
  auto result = test::extract_file(zip, dir_ / "out", {.workers = 2}, {}, nullptr, std::vector<std::string>{"b.txt"});
  ASSERT_TRUE(result) << display_archive_error(result.error());
  EXPECT_EQ(test::list_tree(dir_ / "out"), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(questions(), 0);  // nothing announced and far less than 32 MiB written
}

TEST_F(FreeSpace, AnArchiveWithDataDescriptorsAnnouncesNothingSoThePreCheckPasses) {
  auto entries = small_entries();
  entries[1].flags |= 0x08;
  const fs::path zip = zip_of("descriptor.zip", entries);
  disk_answers(1, 1);
  JobProgress progress;
  auto result = test::extract_file(zip, dir_ / "out", {.workers = 2}, {}, &progress);
  ASSERT_TRUE(result) << display_archive_error(result.error());
  EXPECT_EQ(progress.bytes_expected(), 0u);
  EXPECT_EQ(test::list_tree(dir_ / "out"), (std::vector<std::string>{"b.txt", "d/", "d/a.txt"}));
}

// Nothing announced (a descriptor archive, or a selection) and a disk that is nearly full: the worker
// writing the large entry is stopped at 32 MiB, the run reports the stop in the interface language and
// the cut file is removed.
TEST_F(FreeSpace, PastTheAnnouncedSizeALowDiskStopsTheWorkersEntry) {
  auto described = large_entries();
  described[0].flags |= 0x08;
  const fs::path descriptor_zip = zip_of("descriptor-large.zip", described);
  const fs::path plain_zip = zip_of("large.zip", large_entries());
  struct Case {
    const char* what;
    fs::path zip;
    std::optional<std::vector<std::string>> selection;
    UiLanguage language;
    const char* message;
  };
  const Case cases[] = {
      {"descriptor archive", descriptor_zip, {}, UiLanguage::En,
       "Extraction stopped: the disk is running out of space."},
      {"selection", plain_zip, std::vector<std::string>{"large.log"}, UiLanguage::En,
       "Extraction stopped: the disk is running out of space."},
      {"descriptor archive in Ukrainian", descriptor_zip, {}, UiLanguage::Uk,
       "Розпакування зупинено: на диску закінчується місце."},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_current_language(c.language);
    disk_answers(1, 1);
    const fs::path out = dir_ / ("out" + std::to_string(n++));
    auto result = test::extract_file(c.zip, out, {.workers = 2}, {}, nullptr, c.selection);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), ArchiveError::Kind::Message) << display_archive_error(result.error());
    EXPECT_EQ(result.error().text(), c.message);
    EXPECT_FALSE(fs::exists(out / "large.log"));
    EXPECT_GE(questions(), 1);
  }
}

// The pre-check passed for the whole archive: while the output stays within what was announced the disk
// is not asked again, so a disk that fills up meanwhile does not stop the run.
TEST_F(FreeSpace, WithinTheAnnouncedSizeTheDiskIsNotAskedAgain) {
  const fs::path zip = zip_of("large.zip", large_entries());
  disk_answers(std::uint64_t{1} << 40, 1);
  auto result = test::extract_file(zip, dir_ / "out", {.workers = 2});
  ASSERT_TRUE(result) << display_archive_error(result.error());
  EXPECT_EQ(fs::file_size(dir_ / "out" / "large.log"), 40u << 20);
  EXPECT_EQ(questions(), 1);
}

}  // namespace
}  // namespace brosk
