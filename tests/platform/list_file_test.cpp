/*
 * Checks which paths count as a list file that may be handed over, and how such a file is read. A
 * name is first matched as text, then its place and type on disk are judged, with XDG_RUNTIME_DIR
 * pointed at a folder made for the test. Reading is tried on a regular file and on things that are
 * not one. A last test compares the program's own path with the running process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/deliverables.hpp"
#include "platform/list_file.hpp"
#include "platform/program_files.hpp"
#include "platform/user_temp.hpp"
#include "support/scoped_env.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

namespace fs = std::filesystem;

TEST(ListFileName, WrittenAndRecognisedTheSameWay) {
  EXPECT_EQ(list_file_name(4242, 1700000000123456789ull), "brosk-list-4242-1700000000123456789.txt");
  EXPECT_TRUE(is_list_file_name(list_file_name(1, 0)));
  // The whole name must fit: both numbers present, digits only, exact case and nothing after .txt.
  // The +1 row matters because number parsers such as strtoull accept a sign.
  struct Case {
    const char* name;
    bool list_file;
  };
  const Case cases[] = {
      {"brosk-list-1-2.txt", true},
      {"brosk-list-123-456789.txt", true},
      {"brosk-list--2.txt", false},
      {"brosk-list-1-.txt", false},
      {"brosk-list-1.txt", false},
      {"brosk-list-1-2-3.txt", false},
      {"brosk-list-1-2.TXT", false},
      {"Brosk-list-1-2.txt", false},
      {"brosk-list-1-2.txt.bak", false},
      {"brosk-list-a-2.txt", false},
      {"brosk-list-+1-2.txt", false},
      {"--list", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_list_file_name(c.name), c.list_file) << c.name;
}

class HandOverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = dir_ / "run";
    // create_directory obeys the umask, so chmod then sets the mode to exactly 0700, which the XDG
    // standard demands of a runtime folder.
    fs::create_directory(temp_);
    ::chmod(temp_.c_str(), 0700);
    env_.set("XDG_RUNTIME_DIR", temp_.string());
  }
  test::TempDir dir_;
  fs::path temp_;
  test::ScopedEnv env_;
};

TEST_F(HandOverTest, OnlyListFilesDirectlyInTheTemporaryFolderQualify) {
  const std::string name = list_file_name(7, 99);
  test::write_file(temp_ / name, "a\nb");
  test::write_file(temp_ / "other.txt", "a");
  fs::create_directory(temp_ / "sub");
  test::write_file(temp_ / "sub" / name, "a");
  test::write_file(dir_ / name, "a");
  // The link's target is a real list file with a valid name, so only being a link can disqualify
  // it.
  fs::create_symlink(dir_ / name, temp_ / list_file_name(7, 100));
  fs::create_directory(temp_ / list_file_name(7, 101));
  fs::create_symlink(temp_, dir_ / "run-link");

  struct Case {
    fs::path path;
    bool hand_over;
  };
  const Case cases[] = {
      {temp_ / name, true},
      {dir_ / "run-link" / name, true},               // the same folder reached through a link
      {temp_ / "sub" / ".." / name, true},
      {temp_ / "other.txt", false},                    // not the name pattern
      {temp_ / "sub" / name, false},                   // not directly in the folder
      {dir_ / name, false},                            // another folder
      {temp_ / list_file_name(7, 100), false},         // a link to a list file
      {temp_ / list_file_name(7, 101), false},         // a folder
      {temp_ / list_file_name(7, 102), false},         // missing
  };
  for (const Case& c : cases) EXPECT_EQ(is_hand_over_list_file(c.path), c.hand_over) << c.path;
}

TEST_F(HandOverTest, RelativePathIsResolvedFromTheWorkingFolder) {
  const std::string name = list_file_name(8, 1);
  test::write_file(temp_ / name, "x");
  const fs::path before = fs::current_path();
  fs::current_path(temp_);
  // The working folder belongs to the whole process, so the answer is stored and the folder put
  // back before anything is asserted.
  const bool relative = is_hand_over_list_file(name);
  fs::current_path(before);
  EXPECT_TRUE(relative);
}

TEST(ReadRegularFile, ReadsFilesAndRefusesEverythingElseWithoutWaiting) {
  test::TempDir dir;
  // The length is given because the text holds a zero byte. Seven covers the six characters and
  // the literal's own closing zero, and all of them must come back with \r\n unchanged.
  test::write_file(dir / "list", std::string("a\r\nb\0c", 7));
  auto text = read_regular_file(dir / "list");
  ASSERT_TRUE(text) << text.error().message();
  EXPECT_EQ(*text, std::string("a\r\nb\0c", 7));

  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    IoErrorKind kind;
  };
  const Case cases[] = {
      {dir / "missing", IoErrorKind::NotFound},
      {dir / "folder", IoErrorKind::Other},
      {dir / "pipe", IoErrorKind::InvalidInput},  // would block forever if it were opened for reading
      {"/dev/null", IoErrorKind::InvalidInput},
  };
  for (const Case& c : cases) {
    auto result = read_regular_file(c.path);
    ASSERT_FALSE(result) << c.path;
    // The folder is judged by its errno, so the kind in its row is not compared.
    if (c.path == dir / "folder") {
      EXPECT_EQ(result.error().os_code(), EISDIR);
    } else {
      EXPECT_EQ(result.error().kind(), c.kind) << c.path << ": " << result.error().message();
    }
  }
}

TEST(ProgramFiles, OwnPathIsTheRunningProgram) {
  auto path = own_program_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->is_absolute());
  // Compares the files themselves, so two spellings of one path still match.
  EXPECT_TRUE(fs::equivalent(*path, "/proc/self/exe"));
  EXPECT_EQ(program_file_name, "brosk");
  EXPECT_EQ(shell_library_file_name, "libbrosk_shell.so");
}

}  // namespace
}  // namespace brosk
