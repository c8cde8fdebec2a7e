/*
 * Checks that a zone mark is stored with a file and read back byte for byte, from a path or an
 * open File. The mark lives in the extended attribute user.Zone.Identifier, so the temporary
 * folder's file system must support those. Whatever can't give a mark reads as nullopt, and a mark
 * that can't be written is dropped quietly.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>
#include <unistd.h>

#include "platform/zone_identifier.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

const std::vector<std::uint8_t> zone = {'[', 'Z', 'o', 'n', 'e', 'T', 'r', 'a', 'n', 's', 'f', 'e', 'r', ']',
                                        '\r', '\n', 'Z', 'o', 'n', 'e', 'I', 'd', '=', '3', '\r', '\n'};

TEST(ZoneIdentifier, WrittenBytesReadBackUnchanged) {
  test::TempDir dir;
  test::write_file(dir / "a.zip", "x");
  test::write_file(dir / "b.txt", "y");
  write_zone_identifier(dir / "a.zip", zone);
  EXPECT_EQ(read_zone_identifier(dir / "a.zip"), zone);

  auto file = File::create_new(dir / "c.txt");
  ASSERT_TRUE(file);
  // Random bytes include zeros and ill-formed text, so the mark can't be handled as a string that
  // ends at the first zero.
  const auto binary = test::random_bytes(3000, 7);
  write_zone_identifier(*file, binary);
  EXPECT_EQ(read_zone_identifier(dir / "c.txt"), binary);

  EXPECT_EQ(read_zone_identifier(dir / "b.txt"), std::nullopt);
  EXPECT_EQ(read_zone_identifier(dir / "missing"), std::nullopt);
}

TEST(ZoneIdentifier, EmptyMarkReadsAsNone) {
  test::TempDir dir;
  test::write_file(dir / "a.zip", "x");
  // Set directly, because an attribute that exists with no bytes is a successful read of length
  // zero, not a missing attribute.
  ASSERT_EQ(setxattr((dir / "a.zip").c_str(), "user.Zone.Identifier", "", 0, 0), 0);
  EXPECT_EQ(read_zone_identifier(dir / "a.zip"), std::nullopt);
}

TEST(ZoneIdentifier, FileSystemWithoutExtendedAttributesReadsAsNone) {
  EXPECT_EQ(read_zone_identifier("/proc/self/status"), std::nullopt);
  write_zone_identifier("/proc/self/status", zone);  // ignored, no crash
}

TEST(ZoneIdentifier, PathFormNeverMarksALinksTarget) {
  test::TempDir dir;
  test::write_file(dir / "target", "x");
  ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  write_zone_identifier(dir / "link", zone);
  // Read through the target's own path, where a write that followed the link would show up.
  EXPECT_EQ(read_zone_identifier(dir / "target"), std::nullopt);
}

}  // namespace
}  // namespace brosk
