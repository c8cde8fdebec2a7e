/*
 * Checks that output split into volumes has the right sizes, names and bytes, and that failures
 * while writing are reported. Most tests send data through ZipOutput to a VolumeWriter, then take
 * the writer out again and finish it, which is the step that yields the list of paths. The last
 * test follows the same route for a single file.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include "support/test_support.hpp"
#include "volumes/volume_writer.hpp"
#include "volumes/zip_output.hpp"

namespace brosk {
namespace {

constexpr std::uint64_t MiB = 1 << 20;

std::vector<std::uint64_t> sizes_of(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::uint64_t> sizes;
  for (const auto& p : paths) sizes.push_back(std::filesystem::file_size(p));
  return sizes;
}

// Writes `total` bytes in pieces of `piece` bytes and finishes the set.
std::vector<std::filesystem::path> write_set(const std::filesystem::path& base, std::uint64_t volume_size,
                                             const std::vector<std::uint8_t>& data, std::size_t piece) {
  auto output = ZipOutput::volumes(VolumeWriter(base, volume_size));
  for (std::size_t at = 0; at < data.size(); at += piece) {
    // The last piece may be shorter: 2.5 MiB in pieces of 100000 is 26 full pieces and one of
    // 21440 bytes.
    const std::size_t n = std::min(piece, data.size() - at);
    // EXPECT is used because a fatal ASSERT cannot be placed in a function that returns a value.
    EXPECT_TRUE(zip_output_write_all(output, std::span(data).subspan(at, n)));
  }
  auto paths = finish_zip_output(output.take_volumes());
  EXPECT_TRUE(paths);
  return paths ? *paths : std::vector<std::filesystem::path>{};
}

TEST(VolumeWriter, SplitsAtTheVolumeSizeAndLeavesNoEmptyVolume) {
  struct Case {
    std::uint64_t volume_size, total;
    std::size_t piece;
    std::vector<std::uint64_t> sizes;
  };
  // Exactly 2 MiB must give two volumes, with no empty third. Pieces need not line up with
  // volumes: with 7-byte pieces the one that crosses the first boundary puts 4 bytes in volume 1
  // and 3 in volume 2, and a single piece of 3 MiB can cover the whole output.
  const Case cases[] = {
      {MiB, 5 * MiB / 2, 100000, {MiB, MiB, MiB / 2}},
      {MiB, 2 * MiB, 4096, {MiB, MiB}},
      {MiB, 2 * MiB - 1, 3 * MiB, {MiB, MiB - 1}},
      {MiB, 2 * MiB + 1, 7, {MiB, MiB, 1}},
      {10, MiB + 5, 1 << 16, {MiB, 5}},  // sizes under 1 MiB are raised to 1 MiB
      {3 * MiB / 2, 3 * MiB, MiB, {3 * MiB / 2, 3 * MiB / 2}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const auto data = test::random_bytes(c.total, c.total);
    const auto paths = write_set(dir / "~brosk-1-1.part", c.volume_size, data, c.piece);
    EXPECT_EQ(sizes_of(paths), c.sizes) << c.volume_size << " " << c.total;
    std::vector<std::uint8_t> joined;
    for (const auto& p : paths) {
      const auto part = test::read_file(p);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    // Sizes alone would not show bytes that were swapped or repeated at a boundary, so the joined
    // volumes are compared with the input.
    EXPECT_EQ(joined, data);
  }
}

TEST(VolumeWriter, NamesAreNumberedWithAtLeastThreeDigits) {
  test::TempDir dir;
  const auto paths = write_set(dir / "b.part", MiB, test::random_bytes(2 * MiB + 1), 1 << 20);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0].filename(), "b.part.001");
  EXPECT_EQ(paths[2].filename(), "b.part.003");
  EXPECT_EQ(volume_path("x/b", 999).filename(), "b.999");
  EXPECT_EQ(volume_path("x/b", 1000).filename(), "b.1000");
}

TEST(VolumeWriter, NothingWrittenLeavesOneEmptyVolume) {
  test::TempDir dir;
  // With no data the write loop does not run at all, so opening and finishing alone must produce
  // b.001.
  const auto paths = write_set(dir / "b", MiB, {}, 1);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0], dir / "b.001");
  EXPECT_EQ(std::filesystem::file_size(paths[0]), 0u);
}

TEST(VolumeWriter, NeverWritesThroughAnItemAtAVolumeName) {
  test::TempDir dir;
  // Following this link would create the file "elsewhere", which is how writing through it would
  // show.
  ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (dir / "b.002").c_str()), 0);
  auto output = ZipOutput::volumes(VolumeWriter(dir / "b", MiB));
  // The 10 bytes beyond the first volume force b.002 to be opened, so the error already comes from
  // the write and not from finishing.
  const auto data = test::random_bytes(MiB + 10);
  auto written = zip_output_write_all(output, data);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), IoErrorKind::AlreadyExists);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

TEST(VolumeWriter, FullDiskInTheThirdVolumeIsReported) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a small file system, mounted as root";
  test::TempDir dir;
  const auto small = dir / "small";
  std::filesystem::create_directory(small);
  // 2600 KiB holds two full volumes of 1024 KiB and leaves at most 552 KiB, so the third can be
  // started but not filled.
  ASSERT_EQ(mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2600k"), 0);
  struct Unmount {
    std::filesystem::path at;
    // Declared after dir, this is destroyed first, so the mount is gone before the folder is
    // removed, also when an ASSERT returns early. MNT_DETACH lets the unmount succeed while files
    // on it are still open.
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};

  // Lives outside the block so that the output is destroyed before the checks. The error may come
  // from writing or from finishing, and either is accepted.
  std::optional<IoError> error;
  {
    auto output = ZipOutput::volumes(VolumeWriter(small / "b", MiB));
    const auto data = test::random_bytes(4 * MiB);
    auto written = zip_output_write_all(output, data);
    if (written) {
      auto finished = finish_zip_output(output.take_volumes());
      if (!finished) error = finished.error();
    } else {
      error = written.error();
    }
  }
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), IoErrorKind::StorageFull) << error->message();
  EXPECT_TRUE(std::filesystem::exists(small / "b.003"));
  // The data would fill four volumes, so a fourth file would mean that writing went on after the
  // failure.
  EXPECT_FALSE(std::filesystem::exists(small / "b.004"));
}

TEST(ZipOutput, SingleFileGoesThroughTheBufferAndComesBack) {
  test::TempDir dir;
  auto file = File::create_new(dir / "a.part");
  ASSERT_TRUE(file);
  auto output = ZipOutput::single_file(std::move(*file));
  const auto data = test::random_bytes(3 * MiB + 17);
  // A short write followed by one of 3145645 bytes checks that the two keep their order.
  ASSERT_TRUE(zip_output_write_all(output, std::span(data).first(100)));
  ASSERT_TRUE(zip_output_write_all(output, std::span(data).subspan(100)));
  // The file is read back only after this, since bytes may still be waiting in the buffer until
  // the output is finished.
  auto finished = finish_single_file_output(output.take_single_file());
  ASSERT_TRUE(finished);
  EXPECT_EQ(test::read_file(dir / "a.part"), data);
}

}  // namespace
}  // namespace brosk
