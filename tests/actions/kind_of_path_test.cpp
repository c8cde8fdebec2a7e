/*
 * Checks how kind_of_path chooses the file to examine before its content is judged. A numbered
 * volume is judged by the first volume of its set when that one exists, and otherwise by its own
 * bytes. Compressed TARs are recognised through their stream, and paths that are not regular files
 * must come back as unknown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "actions/kind_detection.hpp"
#include "support/stream_fixtures.hpp"

namespace brosk {
namespace {

using test::TempDir;

const std::vector<std::uint8_t> seven_zip_start{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, 0, 4, 1, 2, 3, 4, 5, 6, 7, 8};

TEST(KindOfPath, NumberedSetIsJudgedByItsFirstVolume) {
  TempDir dir;
  test::write_file(dir / "x.7z.001", seven_zip_start);
  // Random bytes, so the 7z answer for this volume can come only from x.7z.001.
  test::write_file(dir / "x.7z.002", test::random_bytes(100, 1));
  const DetectedKind seven_zip{ArchiveKind::SevenZip, StreamKind::None};
  EXPECT_EQ(kind_of_path(dir / "x.7z.001"), seven_zip);
  EXPECT_EQ(kind_of_path(dir / "x.7z.002"), seven_zip);
}

TEST(KindOfPath, WithoutTheFirstVolumeThePathItselfIsExamined) {
  TempDir dir;
  // The signature in a second volume counts here only because no first volume exists to be asked
  // instead.
  test::write_file(dir / "a.7z.002", seven_zip_start);
  test::write_file(dir / "b.7z.002", test::random_bytes(100, 2));
  test::write_file(dir / "c.7z.003", test::random_bytes(100, 3));
  EXPECT_EQ(kind_of_path(dir / "a.7z.002"), (DetectedKind{ArchiveKind::SevenZip, StreamKind::None}));
  EXPECT_EQ(kind_of_path(dir / "b.7z.002"), (DetectedKind{ArchiveKind::Unknown, StreamKind::None}));
  EXPECT_EQ(kind_of_path(dir / "missing.zip"), (DetectedKind{ArchiveKind::Unknown, StreamKind::None}));
}

TEST(KindOfPath, SplitCompressedTarLooksInsideTheFirstVolume) {
  BROSK_REQUIRE_TOOL("tar");
  TempDir dir;
  test::write_file(dir / "src" / "big.bin", test::random_bytes(200000, 4));
  const auto whole = dir / "whole.tar.gz";
  ASSERT_EQ(test::run_tool({"tar", "-czf", whole.string(), "-C", (dir / "src").string(), "big.bin"}).exit_code, 0);
  const auto bytes = test::read_file(whole);
  // Random data hardly shrinks, so the first half keeps about 100000 bytes, far more than needed
  // to unpack the 512-byte TAR header.
  const auto half = static_cast<std::ptrdiff_t>(bytes.size() / 2);
  test::write_file(dir / "part.tgz.001", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + half));
  test::write_file(dir / "part.tgz.002", std::vector<std::uint8_t>(bytes.begin() + half, bytes.end()));
  // Asked through the half that starts in the middle of the gzip stream, which has no signature of
  // its own.
  EXPECT_EQ(kind_of_path(dir / "part.tgz.002"), (DetectedKind{ArchiveKind::Tar, StreamKind::Gzip}));
  EXPECT_EQ(kind_of_path(whole), (DetectedKind{ArchiveKind::Tar, StreamKind::Gzip}));
}

TEST(KindOfPath, AFifoIsUnknownWithoutWaitingForAWriter) {
  TempDir dir;
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain open
  // would hang here.
  ASSERT_EQ(mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
  EXPECT_EQ(kind_of_path(dir / "pipe.zip"), (DetectedKind{ArchiveKind::Unknown, StreamKind::None}));
}

}  // namespace
}  // namespace brosk
