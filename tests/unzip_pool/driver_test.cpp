// The headless extraction driver does what the extraction job does: a temporary folder beside the
// archive, then one top-level entry moved out by itself or several in a folder named after the archive,
// always under a free name; nothing left beside the archive when it fails.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "platform/zone_identifier.hpp"
#include "support/test_support.hpp"
#include "unzip_test_helpers.hpp"
#include "volumes/volume_set.hpp"

namespace brosk {
namespace {
namespace fs = std::filesystem;

// args is a copy, so putting the program in front leaves the caller's list as it was.
test::ToolRun driver(std::vector<std::string> args) {
  args.insert(args.begin(), BROSK_EXTRACT_DRIVER);
  return test::run_tool(args);
}

// Sorted because directory iteration has no fixed order and the tests compare whole listings.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Driver, SeveralEntriesGoIntoAFolderNamedAfterTheArchiveUnderAFreeName) {
  test::TempDir dir;
  const auto one = test::compressible_bytes(300000, 1);
  test::write_file(dir / "photos.zip", test::build_zip({test::deflated_entry("a.txt", one),
                                                        test::stored_entry("b/c.txt", one)}));
  // The second run finds "photos" taken by the first and has to number its folder.
  for (const char* expected : {"photos", "photos (2)"}) {
    auto run = driver({(dir / "photos.zip").string(), "--threads", "3"});
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // "photos" is also part of "photos (2)", so this check alone cannot tell the names apart;
    // reading from the exact folder and the final listing do.
    EXPECT_NE(run.output.find(expected), std::string::npos) << run.output;
    EXPECT_EQ(test::read_file(dir / expected / "b" / "c.txt"), one);
  }
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"photos", "photos (2)", "photos.zip"}));
}

TEST(Driver, OneTopLevelEntryIsMovedOutByItself) {
  test::TempDir dir;
  const auto data = test::random_bytes(5000, 2);
  test::write_file(dir / "single.zip", test::build_zip({test::stored_entry("report.pdf", data)}));
  // Takes the entry's name beforehand, so the extracted file must get its number before the
  // extension.
  test::write_file(dir / "report.pdf", std::string_view("already here"));
  auto run = driver({(dir / "single.zip").string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(test::read_file(dir / "report (2).pdf"), data);
  // No "single" folder appears: a lone top-level entry gets no folder around it.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"report (2).pdf", "report.pdf", "single.zip"}));
}

TEST(Driver, FailuresAndTestRunsLeaveNothingBesideTheArchive) {
  test::TempDir dir;
  const auto data = test::compressible_bytes(100000, 3);
  auto bad = test::deflated_entry("z.txt", data);
  // The data still inflates to its full length, so only the checksum comparison can find this
  // entry damaged. "a.txt" is intact, which makes the name in the message meaningful.
  bad.crc32 ^= 1;
  test::write_file(dir / "bad.zip", test::build_zip({test::deflated_entry("a.txt", data), bad}));
  test::write_file(dir / "good.zip", test::build_zip({test::deflated_entry("a.txt", data)}));
  // No entries leave just the 22-byte end record: a valid archive with nothing in it, unlike a
  // file of 0 bytes.
  test::write_file(dir / "empty.zip", test::build_zip({}));
  test::write_file(dir / "notes.txt", std::string_view("not an archive"));
  struct Case {
    const char* archive;
    bool test;
    int exit_code;
    const char* says;
  };
  // "bad.zip" runs both ways, since a test run must find the same damage as an extraction.
  // "good.zip" runs only with --test, so its "a.txt" must not appear in the listing.
  for (const Case& c : {Case{"bad.zip", false, 1, "damaged archive entry: z.txt"},
                        Case{"bad.zip", true, 1, "damaged archive entry: z.txt"},
                        Case{"good.zip", true, 0, "tested"}, Case{"empty.zip", false, 1, "the archive is empty"},
                        Case{"notes.txt", false, 1, "unknown archive format"},
                        Case{"missing.zip", false, 1, "file does not exist"}}) {
    std::vector<std::string> args = {(dir / c.archive).string()};
    if (c.test) args.push_back("--test");
    auto run = driver(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << c.archive << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.archive << ": " << run.output;
    // Checked after every case, so a leftover is reported with the run that made it.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"bad.zip", "empty.zip", "good.zip", "notes.txt"}));
  }
}

TEST(Driver, MessagesSayWhatIsWrongAndHelpIsNotAFailure) {
  test::TempDir dir;
  // A folder with an archive's name, to show that the driver looks at what the path is and not
  // just at its extension.
  fs::create_directory(dir / "folder.zip");
  test::write_file(dir / "empty.zip", std::string_view(""));
  test::write_file(dir / "x.7z", std::vector<std::uint8_t>{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 9, 9, 9, 9});
  test::write_file(dir / "a.zip", test::build_zip({test::stored_entry("a.txt", test::random_bytes(10, 5))}));
  const std::string folder = (dir / "folder.zip").string(), empty = (dir / "empty.zip").string(),
                    seven = (dir / "x.7z").string(), zip = (dir / "a.zip").string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string says;
  };
  // Exit code 1 goes with an archive that cannot be read and 64 with a wrong command line. The
  // value 65 lies just past the accepted range. For the 7z file only the start of the message is
  // compared, which leaves the reason after it open.
  const Case cases[] = {
      {{"--help"}, 0, "Exit codes: 0 done, 1 failed, 2 password required or wrong, 3 cancelled, 64 bad usage"},
      {{"-h", zip}, 0, "usage: scripts/extract ARCHIVE"},
      {{folder}, 1, folder + ": a folder, not an archive"},
      {{empty}, 1, empty + ": the file is empty (0 bytes)"},
      {{seven}, 1, "failed: 7z: "},
      {{zip, "--threads", "many"}, 64, "--threads: “many” is not a whole number from 0 to 64"},
      {{zip, "--threads", "65"}, 64, "--threads: “65” is not a whole number from 0 to 64"},
      {{zip, "--inflate", "fast"}, 64, "--inflate: “fast” is neither zlib nor isal"},
      {{zip, "--password"}, 64, "--password needs a value"},
      {{zip, "--quiet"}, 64, "unknown option “--quiet”"},
      {{zip, seven}, 64, "one archive at a time: “" + seven + "” would be a second one"},
      {{}, 64, "no archive given"},
  };
  for (const Case& c : cases) {
    auto run = driver(c.args);
    // front() on an empty list is undefined, and the last case passes no arguments.
    const std::string shown = c.args.empty() ? "(nothing)" : c.args.front();
    EXPECT_EQ(run.exit_code, c.exit_code) << shown << ": " << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << shown << ": " << run.output;
  }
  // "a.zip" is a good archive in several of the refused command lines, so an extraction started
  // despite the error would show up here as "a.txt".
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"a.zip", "empty.zip", "folder.zip", "x.7z"}));
}

TEST(Driver, PasswordsVolumeSetsAndTheMarkOfTheWeb) {
  BROSK_REQUIRE_TOOL("7zz");
  test::TempDir dir;
  test::make_source_tree(dir / "src", false);
  // Run inside "src" with "." so that the stored names are relative to it and the extracted folder
  // can be compared with "src" directly.
  auto made = test::run_tool({"7zz", "a", "-tzip", "-bd", "-bso0", "-pright", "-mem=AES256",
                              (dir / "set" / "locked.zip").string(), "."},
                             dir / "src");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  // Cut into a numbered set, which the driver reads as one stream.
  const auto whole = test::read_file(dir / "set" / "locked.zip");
  // For an odd size the second volume gets the extra byte. The whole archive is removed
  // afterwards, so the driver can only succeed by joining the volumes.
  const std::size_t half = whole.size() / 2;
  test::write_file(dir / "set" / "locked.zip.001", std::vector<std::uint8_t>(whole.begin(), whole.begin() + half));
  test::write_file(dir / "set" / "locked.zip.002", std::vector<std::uint8_t>(whole.begin() + half, whole.end()));
  fs::remove(dir / "set" / "locked.zip");
  const std::string zone_text = "[ZoneTransfer]\r\nZoneId=3\r\n";
  const std::vector<std::uint8_t> zone(zone_text.begin(), zone_text.end());
  write_zone_identifier(dir / "set" / "locked.zip.001", zone);
  // Reads the mark back to learn whether this file system keeps it; where it does not, the check
  // at the end is left out.
  const bool marks = read_zone_identifier(dir / "set" / "locked.zip.001").has_value();

  // The second volume is passed on purpose: the driver has to find the first one, which is also
  // the only one that carries the mark.
  const std::string volume = (dir / "set" / "locked.zip.002").string();
  auto without = driver({volume});
  // A missing and a wrong password share exit code 2, so the messages are what tells them apart.
  EXPECT_EQ(without.exit_code, 2);
  EXPECT_NE(without.output.find("password required (give it with --password)"), std::string::npos) << without.output;
  auto wrong = driver({volume, "--password", "wrong"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.output.find("wrong password or damaged file (try another one with --password)"), std::string::npos)
      << wrong.output;
  auto run = driver({volume, "--password", "right", "--threads", "16"});
  ASSERT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(test::compare_trees(dir / "src", dir / "set" / "locked"), std::nullopt);
  // The plain name "locked" also shows that the two refused runs before left no folder behind to
  // take it.
  EXPECT_EQ(names_in(dir / "set"), (std::vector<std::string>{"locked", "locked.zip.001", "locked.zip.002"}));
  if (marks) {
    EXPECT_EQ(read_zone_identifier(dir / "set" / "locked" / "top.txt"), zone);
  }
}

// Counts folders as well as files. The driver may be changing the tree meanwhile, so errors go to
// ec and end the loop with the count so far instead of throwing; a folder that is already gone
// gives 0.
std::size_t count_files(const fs::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    ++n;
  return n;
}

// The first "~brosk-" item in the folder, if any.
std::optional<fs::path> temporary_item(const fs::path& folder) {
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().starts_with("~brosk-")) return e.path();
  return std::nullopt;
}

// A termination signal in the middle of an extraction is its cancel: the driver stops, removes its
// temporary folder with everything written so far, and reports the cancel.
TEST(Driver, ATerminationSignalMidExtractionLeavesNothingBehind) {
  test::TempDir dir;
  std::vector<test::ZipTestEntry> entries;
  const auto small = test::random_bytes(200, 6);
  // Many small files and a single worker make the extraction long enough to be caught in the
  // middle. 40,000 entries still fit the end record's 16-bit count.
  for (int i = 0; i < 40000; ++i) entries.push_back(test::stored_entry(fmt::format("f/{:05}.bin", i), small));
  test::write_file(dir / "many.zip", test::build_zip(entries));
  // Every signal gets a fresh run on the same archive. The listing at the end of each round also
  // ensures that the next one cannot mistake an old temporary folder for its own.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string archive = (dir / "many.zip").string();
    // posix_spawn wants pointers to non-const char but does not change the strings. The list must
    // end with a null pointer, and archive has to outlive the call.
    std::vector<char*> argv = {const_cast<char*>(BROSK_EXTRACT_DRIVER), const_cast<char*>("--threads"),
                               const_cast<char*>("1"), const_cast<char*>(archive.c_str()), nullptr};
    pid_t pid = -1;
    // Spawned directly because the process id is needed while the driver runs, whereas run_tool
    // hands back a finished result. posix_spawn returns its error number, with 0 for success.
    ASSERT_EQ(::posix_spawn(&pid, BROSK_EXTRACT_DRIVER, nullptr, nullptr, argv.data(), environ), 0);
    // Wait until it has written a few hundred files, then ask it to end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool signalled = false;
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      // With WNOHANG the call returns 0 while the driver still runs. Getting the process id here
      // means it ended too early; signalled then stays false and the assertion after the loop
      // reports it.
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
      auto temp = temporary_item(dir.path());
      if (temp && count_files(*temp) > 300) {
        // The process has not been waited for yet, so its id cannot have passed to another
        // process.
        ASSERT_EQ(::kill(pid, signal), 0);
        signalled = true;
        // Waits without WNOHANG, so the folder is listed only after the driver has finished
        // cleaning up.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(signalled) << "the extraction ended before the signal could be sent";
    // A signal left to its default action would end the process without an exit code, so this must
    // hold before WEXITSTATUS means anything.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the exit code of a cancel";
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"many.zip"}));
  }
}

}  // namespace
}  // namespace brosk
