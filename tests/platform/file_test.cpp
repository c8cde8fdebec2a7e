/*
 * Exercises files on a real temporary folder: exclusive creation, reads at given offsets, opening
 * a listed name and the error for a missing one. A last test covers the random source.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.hpp"
#include "platform/random.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

TEST(File, CreateNewRefusesAnyExistingNameAndNeverFollowsALink) {
  test::TempDir dir;
  test::write_file(dir / "taken", "old");
  // The link dangles on purpose. A create that followed it would succeed and make target, which
  // the last check rules out.
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);

  auto taken = File::create_new(dir / "taken");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().kind(), IoErrorKind::AlreadyExists);
  EXPECT_FALSE(File::create_new(dir / "link"));
  EXPECT_FALSE(std::filesystem::exists(dir / "target"));
}

TEST(File, WriteThenReadBackAtOffsets) {
  test::TempDir dir;
  {
    auto file = File::create_new(dir / "f");
    ASSERT_TRUE(file);
    const std::vector<std::uint8_t> data = test::random_bytes(10000);
    ASSERT_TRUE(write_all(*file, data));
    ASSERT_TRUE(file->close());
  }
  auto file = File::open_read(dir / "f");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file->length(), 10000u);
  std::vector<std::uint8_t> part(100);
  // Only 50 of the 10,000 bytes are left from here, so read_full must return a short count for the
  // 100 byte buffer.
  ASSERT_TRUE(file->seek(9950));
  EXPECT_EQ(*read_full(*file, part), 50u);
  // The position is at the end by now; read_at takes its own offset and still fills the buffer.
  EXPECT_EQ(*file->read_at(0, part), 100u);
  // Relies on the test helper giving the same sequence on each call, with a short request matching
  // the start of a longer one.
  EXPECT_EQ(std::vector<std::uint8_t>(test::random_bytes(100)), part);
}

// A listed file is read whole with the one read a short file needs; a FIFO that took a listed file's
// place neither blocks the open nor the read.
TEST(File, OpenReadListedReadsAFileWholeAndNeverWaitsOnAFifo) {
  test::TempDir dir;
  test::write_file(dir / "f", "listed");
  auto file = File::open_read_listed(dir / "f");
  ASSERT_TRUE(file);
  std::vector<std::uint8_t> buf(64);
  EXPECT_EQ(*file->read(buf), 6u);
  EXPECT_EQ(std::string(buf.begin(), buf.begin() + 6), "listed");

  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  auto fifo = File::open_read_listed(dir / "fifo");
  ASSERT_TRUE(fifo);
  auto got = fifo->read(buf);
  // Either an error or zero bytes will do; what matters is that the call returns.
  EXPECT_TRUE(!got || *got == 0);
}

TEST(File, OpenMissingIsNotFound) {
  auto file = File::open_read("/nonexistent/brosk");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().kind(), IoErrorKind::NotFound);
}

TEST(RandomBytes, FillsTheWholeBuffer) {
  std::vector<std::uint8_t> a(64), b(64);
  ASSERT_TRUE(random_bytes(a));
  ASSERT_TRUE(random_bytes(b));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace brosk
