// Archives made by 7-Zip, Info-ZIP and Python extract to trees equal to their sources (content, names,
// times), plain and with ZipCrypto and AES passwords, on 1 and 16 workers, inline, with both decoders.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "support/test_support.hpp"
#include "support/unzip_workers.hpp"
#include "platform/zone_identifier.hpp"
#include "unzip_test_helpers.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

constexpr const char* password = "s3cret pw";

// How each archive is made from the tree in "src".
struct Maker {
  // The name is also the archive's file name: archive() looks for name.zip beside the source
  // folders, so argv has to write to exactly that path.
  const char* name;
  const char* tool;
  std::vector<std::string> argv;  // run in the source folder; the archive is ../<name>.zip
  bool encrypted = false;
  bool small = false;  // from the tree without the two large files (these encoders are slow on them)
};

// The script takes the output path and the method's name. Folders get entries of their own, so
// empty ones are kept as well. Sorting dirs in place also fixes the order in which os.walk goes
// down, so the entries come in the same order each time.
const char* python_writer = R"(
import os, sys, zipfile
out, method = sys.argv[1], {'deflate': zipfile.ZIP_DEFLATED, 'stored': zipfile.ZIP_STORED,
                             'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA}[sys.argv[2]]
with zipfile.ZipFile(out, 'w', method) as z:
    for base, dirs, files in os.walk('.'):
        dirs.sort()
        for d in dirs:
            z.write(os.path.join(base, d))
        for f in sorted(files):
            z.write(os.path.join(base, f))
)";

// The tests below pick makers by position: 0 is 7zz, 1 is zip and 2 is py-deflate. A new maker
// belongs at the end, or those tests would silently use another archive. The relative paths work
// for both source trees because the trees share one parent folder.
std::vector<Maker> makers() {
  return {
      {"7zz", "7zz", {"7zz", "a", "-tzip", "-bd", "-bso0", "../7zz.zip", "."}},
      {"zip", "zip", {"zip", "-qr", "../zip.zip", "."}},
      {"py-deflate", "python3", {"python3", "../make.py", "../py-deflate.zip", "deflate"}},
      {"py-stored", "python3", {"python3", "../make.py", "../py-stored.zip", "stored"}},
      {"py-bzip2", "python3", {"python3", "../make.py", "../py-bzip2.zip", "bzip2"}, false, true},
      {"py-lzma", "python3", {"python3", "../make.py", "../py-lzma.zip", "lzma"}, false, true},
      {"zip-zipcrypto", "zip", {"zip", "-qr", "-P", password, "../zip-zipcrypto.zip", "."}, true},
      {"7zz-zipcrypto", "7zz", {"7zz", "a", "-tzip", "-bd", "-bso0", std::string("-p") + password,
                                "-mem=ZipCrypto", "../7zz-zipcrypto.zip", "."}, true},
      {"7zz-aes", "7zz", {"7zz", "a", "-tzip", "-bd", "-bso0", std::string("-p") + password, "-mem=AES256",
                          "../7zz-aes.zip", "."}, true},
  };
}

class RoundTrip : public ::testing::Test {
 protected:
  // The trees and the script are made once for the suite. The small tree is the same kind of tree
  // without the two large files.
  static void SetUpTestSuite() {
    dir_ = new test::TempDir();
    test::make_source_tree(source());
    test::make_source_tree(small_source(), false);
    // The script lies beside the source trees and not in them, so it never becomes an entry of an
    // archive.
    test::write_file(dir_->path() / "make.py", std::string_view(python_writer));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path source() { return dir_->path() / "src"; }
  static fs::path small_source() { return dir_->path() / "src-small"; }
  // The extracted tree has to be compared with the tree its archive was made from, so both sides
  // ask this function.
  static fs::path source_of(const Maker& m) { return m.small ? small_source() : source(); }

  // The archive of one maker, made on first use; nothing when its tool is missing.
  static std::optional<fs::path> archive(const Maker& m) {
    const fs::path zip = dir_->path() / (std::string(m.name) + ".zip");
    // An archive made by an earlier test is used again, so each tool runs once per maker however
    // the tests are ordered or selected.
    if (fs::exists(zip)) return zip;
    if (!test::tool_available(m.tool)) return std::nullopt;
    auto run = test::run_tool(m.argv, source_of(m));
    EXPECT_EQ(run.exit_code, 0) << run.output;
    return zip;
  }

  static test::TempDir* dir_;
};
test::TempDir* RoundTrip::dir_ = nullptr;

TEST_F(RoundTrip, EveryMakerEveryWorkerCount) {
  BROSK_SETS_OWN_WORKERS();
  struct Run {
    unsigned workers;
    InflateBackend inflate;
    bool positioned = true;  // false: every read of the archive on the calling thread
  };
  // Worker counts vary with one decoder; the other decoder runs with 16 workers. The last two runs
  // differ only in who reads the archive: the workers themselves, or the calling thread.
  const std::vector<Run> runs = {{1, InflateBackend::Zlib},        {2, InflateBackend::Zlib},
                                 {16, InflateBackend::Zlib},       {0, InflateBackend::Zlib},
                                 {16, InflateBackend::Isal},       {16, InflateBackend::Isal, false}};
  // Folders add nothing to the sum, just as they add nothing to the progress count it is compared
  // with.
  auto tree_bytes = [](const fs::path& root) {
    std::uint64_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) n += e.file_size();
    return n;
  };
  // The expected totals come from the source trees and not from the archives, so they hold even
  // where an archive does not give its sizes in advance.
  const std::uint64_t all_bytes = tree_bytes(source());
  const std::uint64_t small_bytes = tree_bytes(small_source());
  for (const auto& m : makers()) {
    if (!test::tool_available(m.tool)) {
      // Where the tools are required a missing one ends the test; elsewhere only that maker is
      // passed over.
      if (test::tools_required()) FAIL() << "missing tool " << m.tool;
      continue;
    }
    auto zip = archive(m);
    ASSERT_TRUE(zip);
    for (const auto& r : runs) {
      SCOPED_TRACE(fmt::format("{} workers {} inflate {} positioned {}", m.name, r.workers,
                               inflate_backend_name(r.inflate), r.positioned));
      // Each run gets an empty folder, so files from an earlier run cannot make a broken one look
      // complete.
      test::TempDir out;
      JobProgress progress;
      const UnzipOptions options{.workers = r.workers, .inflate = r.inflate, .positioned_reads = r.positioned};
      auto result = test::extract_file(*zip, out.path() / "x", options,
                                       m.encrypted ? std::optional<std::string>(password) : std::nullopt, &progress);
      ASSERT_TRUE(result) << display_archive_error(result.error());
      // compare_trees answers with a difference, so an empty answer means that the trees are
      // equal.
      EXPECT_EQ(test::compare_trees(source_of(m), out.path() / "x"), std::nullopt);
      // Entries whose sizes follow their data leave the total unknown.
      if (progress.bytes_expected() != 0) {
        EXPECT_EQ(progress.bytes_done(), progress.bytes_expected());
      }
      // This check does not depend on the expected total, so it also covers the archives for which
      // that total stays 0.
      EXPECT_EQ(progress.bytes_done(), m.small ? small_bytes : all_bytes);
    }
  }
}

TEST_F(RoundTrip, PasswordRequiredAndWrong) {
  for (const auto& m : makers()) {
    if (!m.encrypted || !test::tool_available(m.tool)) continue;
    SCOPED_TRACE(m.name);
    auto zip = archive(m);
    ASSERT_TRUE(zip);
    test::TempDir out;
    // Giving no password and giving a wrong one must be told apart, because a caller has to ask
    // for a password in one case and refuse the given one in the other.
    auto none = test::extract_file(*zip, out.path() / "a");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), ArchiveError::Kind::PasswordRequired);
    auto wrong = test::extract_file(*zip, out.path() / "b", {}, std::string("not it"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ArchiveError::Kind::WrongPassword);
    // A refused password leaves no file behind, only the folders made before it.
    for (const auto& rel : test::list_tree(out.path() / "b")) {
      // Names of folders end in a slash in this listing, so any other name is a file that was
      // written in spite of the refusal.
      EXPECT_TRUE(rel.ends_with("/")) << "file left behind: " << rel;
    }
  }
}

TEST_F(RoundTrip, TestRunWritesNothingAndCountsEverything) {
  auto zip = archive(makers()[2]);
  if (!zip) GTEST_SKIP() << "python3 missing";
  test::TempDir out;
  for (unsigned workers : {1u, 16u}) {
    JobProgress progress;
    // With no destination the entries are decoded and counted, but there is nowhere to write them.
    auto result = test::extract_file(*zip, std::nullopt, {.workers = workers}, {}, &progress);
    ASSERT_TRUE(result) << display_archive_error(result.error());
    EXPECT_EQ(progress.bytes_done(), progress.bytes_expected());
    // If nothing were decoded and nothing expected, 0 would equal 0 above. The lower bound of 37
    // MiB rules that out.
    EXPECT_GT(progress.bytes_done(), 37u << 20);
  }
  EXPECT_TRUE(test::list_tree(out.path()).empty());
}

TEST_F(RoundTrip, SelectionExtractsOnlyWholeComponentMatches) {
  BROSK_SETS_OWN_WORKERS();
  auto zip = archive(makers()[0]);
  if (!zip) GTEST_SKIP() << "7zz missing";
  test::TempDir out;
  // "d/e" selects d/e and below, not d/empty.bin or d/empty folder.
  auto result = test::extract_file(*zip, out.path() / "x", {.workers = 4}, {}, nullptr,
                                   std::vector<std::string>{"d/e", "top.txt"});
  ASSERT_TRUE(result) << display_archive_error(result.error());
  for (const auto& rel : test::list_tree(out.path() / "x")) {
    // The folder d/ is allowed as the parent of d/e. The slash at the end of "d/e/" matters:
    // without it, d/empty.bin would pass as well.
    EXPECT_TRUE(rel == "d/" || rel.starts_with("d/e/") || rel == "top.txt") << rel;
    if (!rel.ends_with("/")) {
      EXPECT_EQ(test::read_file(out.path() / "x" / rel), test::read_file(source() / rel));
    }
  }
  // The loop above would also accept an empty result, so one file known to lie below d/e must be
  // there.
  EXPECT_TRUE(fs::exists(out.path() / "x" / "d" / "e" / "small-29.dat"));
  EXPECT_FALSE(fs::exists(out.path() / "x" / "d" / "empty.bin"));
}

TEST_F(RoundTrip, MarkOfTheWebOnEveryFileNotOnFolders) {
  auto zip = archive(makers()[1]);
  if (!zip) GTEST_SKIP() << "zip missing";
  test::TempDir out;
  // The mark is handed over as plain bytes and compared as bytes at the end, line endings
  // included.
  const std::string zone_text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const std::vector<std::uint8_t> zone(zone_text.begin(), zone_text.end());
  // Only where the file system keeps extended attributes.
  test::write_file(out.path() / "probe", std::string_view("x"));
  // The probe is marked and read back before anything is extracted. If the mark does not come
  // back, the file system cannot keep one and the test would say nothing about the extraction.
  write_zone_identifier(out.path() / "probe", zone);
  if (!read_zone_identifier(out.path() / "probe")) GTEST_SKIP() << "no extended attributes here";
  // The zone bytes are the last argument. Eight workers create the files, so the mark has to be
  // set on files from different threads.
  auto result = test::extract_file(*zip, out.path() / "x", {.workers = 8}, {}, nullptr, std::nullopt, zone);
  ASSERT_TRUE(result) << display_archive_error(result.error());
  for (const auto& rel : test::list_tree(out.path() / "x")) {
    auto mark = read_zone_identifier(out.path() / "x" / rel);
    if (rel.ends_with("/")) {
      EXPECT_FALSE(mark) << rel;
    } else {
      // The mark must be equal to the given bytes; a mark that merely exists is not enough.
      EXPECT_EQ(mark, zone) << rel;
    }
  }
}

}  // namespace
}  // namespace brosk
