// ZIP method 98 (PPMd) through parallel extraction: archives that 7zz writes at several orders, model
// sizes and both restore methods extract equal to their source on the workers and inline; a damaged
// entry fails the extraction cleanly.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/file.hpp"
#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "unzip_test_helpers.hpp"
#include "zipread/zip_archive.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

constexpr const char* password = "ppmd pw";

class ZipPpmd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    test::make_source_tree(source(), false);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path source() { return dir_->path() / "src"; }

  // 7zz's ZIP of the source tree with `method`. It stores what PPMd cannot shrink (the tiniest files,
  // the random one); every compressible file of 1000 bytes or more must be method 98.
  static fs::path make(const std::string& name, const std::string& method, const std::vector<std::string>& extra = {}) {
    const fs::path zip = dir_->path() / (name + ".zip");
    std::vector<std::string> argv{"7zz", "a", "-tzip", "-bd", "-bso0", "-mm=" + method};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.insert(argv.end(), {zip.string(), "."});
    auto run = test::run_tool(argv, source());
    EXPECT_EQ(run.exit_code, 0) << run.output;
    auto file = File::open_read(zip);
    EXPECT_TRUE(file);
    if (file) {
      auto archive = ZipArchive::open(*file);
      EXPECT_TRUE(archive);
      if (archive) {
        for (const ZipEntry& e : archive->entries()) {
          const bool compressible = e.name.size() > 2 && e.name[0] == 'd' && e.name[1] == '/';
          if (compressible && e.uncompressed_size >= 1000) {
            EXPECT_EQ(e.real_method(), zip_method_ppmd) << name;
          }
        }
      }
    }
    return zip;
  }

  static test::TempDir* dir_;
};
test::TempDir* ZipPpmd::dir_ = nullptr;

TEST_F(ZipPpmd, SeveralOrdersExtractEqualOnWorkersAndInline) {
  BROSK_SETS_OWN_WORKERS();
  BROSK_REQUIRE_TOOL("7zz");
  struct Case {
    const char* name;
    std::string method;
    bool encrypted = false;
  };
  const std::vector<Case> cases{
      {"order2", "PPMd:o=2:mem=1m"},
      {"order6", "PPMd:o=6"},
      // A 1 MiB model at order 16 fills up within the larger files: restarted, or cut down (a=1).
      {"order16-restart", "PPMd:o=16:mem=1m"},
      {"order16-cutoff", "PPMd:o=16:mem=1m:a=1"},
      {"order8-aes", "PPMd:o=8:mem=16m", true},
  };
  for (const Case& c : cases) {
    const fs::path zip =
        make(c.name, c.method, c.encrypted ? std::vector<std::string>{"-mem=AES256", std::string("-p") + password}
                                           : std::vector<std::string>{});
    for (const unsigned workers : {16u, 0u}) {
      SCOPED_TRACE(fmt::format("{} workers {}", c.name, workers));
      test::TempDir out;
      JobProgress progress;
      auto result = test::extract_file(zip, out.path() / "x", {.workers = workers},
                                       c.encrypted ? std::optional<std::string>(password) : std::nullopt, &progress);
      ASSERT_TRUE(result) << display_archive_error(result.error());
      EXPECT_EQ(test::compare_trees(source(), out.path() / "x"), std::nullopt);
      EXPECT_EQ(progress.bytes_done(), progress.bytes_expected());
    }
  }
}

TEST_F(ZipPpmd, DamagedEntryFailsTheExtraction) {
  BROSK_REQUIRE_TOOL("7zz");
  const fs::path zip = make("damaged", "PPMd:o=6:mem=4m");
  auto bytes = test::read_file(zip);
  // The largest file, f1048577.txt: flip bytes well inside its data.
  std::uint64_t at = 0;
  {
    auto file = File::open_read(zip);
    ASSERT_TRUE(file);
    auto archive = ZipArchive::open(*file);
    ASSERT_TRUE(archive);
    for (std::size_t i = 0; i < archive->entries().size(); ++i) {
      const ZipEntry& e = archive->entries()[i];
      if (e.uncompressed_size != 1048577) continue;
      auto offset = archive->data_offset(i);
      ASSERT_TRUE(offset);
      at = *offset + e.compressed_size / 2;
    }
  }
  ASSERT_NE(at, 0u);
  for (std::size_t k = 0; k < 16; ++k) bytes[at + k] ^= 0x5A;
  const fs::path bad = zip.parent_path() / "damaged-flipped.zip";
  test::write_file(bad, bytes);
  for (const unsigned workers : {16u, 0u}) {
    SCOPED_TRACE(workers);
    test::TempDir out;
    auto result = test::extract_file(bad, out.path() / "x", {.workers = workers});
    ASSERT_FALSE(result);
    EXPECT_FALSE(fs::exists(out.path() / "x" / "d" / "f1048577.txt"));
  }
}

}  // namespace
}  // namespace brosk
