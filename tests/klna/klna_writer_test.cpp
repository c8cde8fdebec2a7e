/*
 * Runs the encrypting writer against real files and compares the result with containers built
 * independently from the primitives. Most tests go through written(), which starts a writer with a
 * fixed salt, feeds it content in pieces, finishes it and reads the file back. The fixed salt
 * makes the output repeatable, so whole containers can be compared byte for byte. The remaining
 * tests drive the writer directly to check buffer use, failures at the start and a disk that fills
 * up.
 */
#include <gtest/gtest.h>

#include "container_builder.hpp"
#include "klna/klna_decrypt_stream.hpp"
#include "klna/klna_frame.hpp"
#include "klna/klna_writer.hpp"
#include "platform/file.hpp"
#include "platform/system_info.hpp"
#include "support/small_tmpfs.hpp"
#include "support/test_support.hpp"
#include "support/zip_layout.hpp"

namespace brosk {
namespace {

constexpr std::size_t MiB = 1 << 20;

test::ContainerLayout cheap_layout() { return {}; }

KlnaSaltSource fixed_salt(const test::ContainerLayout& layout) {
  // The salt is captured by value, so the source stays usable after the layout is gone.
  return [salt = layout.salt] { return IoResult<std::array<std::uint8_t, klna_salt_bytes>>(salt); };
}

class KlnaWriterTest : public ::testing::Test {
 protected:
  void TearDown() override { set_processor_count_override(0); }

  // The container the writer makes of `content` given in pieces of `piece` bytes, read back from disk.
  std::vector<std::uint8_t> written(std::span<const std::uint8_t> content, std::size_t piece,
                                    const test::ContainerLayout& layout = cheap_layout()) {
    // The counter gives each call a file of its own, so one test can write many containers.
    const auto path = dir_ / ("c" + std::to_string(count_++) + ".klna");
    auto file = File::create_new(path);
    EXPECT_TRUE(file);
    auto writer = start_klna_writer(ZipOutput::single_file(std::move(*file)), test::bytes_of(layout.password),
                                    layout.kdf, fixed_salt(layout));
    EXPECT_TRUE(writer) << (writer ? "" : display_klna_error(writer.error()));
    if (!writer) return {};
    // The piece size must not be zero, or the loop would not advance. For empty content it does
    // not run at all, and finishing alone has to produce the one frame.
    for (std::size_t at = 0; at < content.size(); at += piece) {
      auto taken = write_klna_plaintext(*writer, content.subspan(at, std::min(piece, content.size() - at)));
      EXPECT_TRUE(taken);
    }
    EXPECT_EQ(writer->plaintext_bytes(), content.size());
    auto output = finish_klna_writer(std::move(*writer));
    EXPECT_TRUE(output);
    if (!output) return {};
    EXPECT_TRUE(finish_single_file_output(output->take_single_file()));
    return test::read_file(path);
  }

  test::TempDir dir_;
  int count_ = 0;
};

TEST_F(KlnaWriterTest, TheBytesAreThoseOfTheContainerBuiltFromThePrimitives) {
  // The sizes sit on both sides of a frame boundary, and the largest needs many frames, so the
  // pool's order matters too.
  const std::size_t sizes[] = {0, 1, MiB - 1, MiB, MiB + 1, 20 * MiB + 123};
  const auto content = test::random_bytes(20 * MiB + 123, 5);
  for (std::size_t size : sizes) {
    const auto part = std::span(content).first(size);
    const auto expected = test::build_container(part);
    // Pieces that cut frames anywhere give the same container.
    for (std::size_t piece : {std::size_t{7919}, MiB, 3 * MiB + 1}) {
      EXPECT_EQ(written(part, piece), expected) << size << " bytes in pieces of " << piece;
    }
  }
}

TEST_F(KlnaWriterTest, EmptyContentIsHeaderAndOneLastFrame) {
  const auto bytes = written({}, 1);
  ASSERT_EQ(bytes.size(), 107u);  // 38 header, flag, length, 32 bytes of padding, 32 bytes of tag
  EXPECT_EQ(bytes[38], 1);
  // The length follows the flag at offset 38, and the header ends just before that flag.
  EXPECT_EQ(load_le32(bytes, 39), 32u);
}

TEST_F(KlnaWriterTest, FrameLengthsAtTheFrameBoundary) {
  struct Case {
    std::size_t size;
    std::vector<std::uint32_t> frames;  // ciphertext lengths, last frame last
  };
  // Padding goes into the last frame only and is added even when the content fills it. So 1 MiB
  // gives one frame of MiB + 32, while one byte more gives a full frame and a last one padded to
  // 32. The writer therefore cannot seal a full frame until it knows whether more content follows.
  const Case cases[] = {{MiB, {MiB + 32}}, {MiB + 1, {MiB, 32}}, {2 * MiB, {MiB, MiB + 32}}};
  const auto content = test::random_bytes(2 * MiB, 6);
  for (const Case& c : cases) {
    const auto bytes = written(std::span(content).first(c.size), MiB / 2);
    std::vector<std::uint32_t> lengths;
    // Steps from flag to flag. For MiB + 1 bytes the frames start at 38 and 1048651, and the
    // second step ends at 1048720, the size of the file.
    for (std::size_t at = 38; at < bytes.size();) {
      const std::uint32_t length = load_le32(bytes, at + 1);
      lengths.push_back(length);
      at += 1 + 4 + length + 32;
    }
    EXPECT_EQ(lengths, c.frames) << c.size;
  }
}

TEST_F(KlnaWriterTest, ProcessorCountsGiveTheSameBytes) {
  const auto content = test::random_bytes(9 * MiB + 5, 7);
  std::vector<std::vector<std::uint8_t>> containers;
  for (unsigned processors : {1u, 2u, 16u}) {
    set_processor_count_override(processors);
    // Pieces of 100000 bytes do not line up with frames, so frames are put together from several
    // writes under each processor count.
    containers.push_back(written(content, 100000));
  }
  EXPECT_EQ(containers[0], containers[1]);
  EXPECT_EQ(containers[0], containers[2]);
}

TEST_F(KlnaWriterTest, WhatItWritesDecryptsBack) {
  const auto content = test::compressible_bytes(5 * MiB + 77, 8);
  const auto bytes = written(content, 65536);
  MemoryReader reader(bytes);
  JobProgress progress;
  VectorWriter plain;
  auto decrypted = decrypt_klna_container(reader, progress, test::bytes_of(cheap_layout().password), plain);
  ASSERT_TRUE(decrypted) << display_klna_error(decrypted.error());
  EXPECT_EQ(plain.bytes(), content);
}

TEST_F(KlnaWriterTest, FramesInFlightStayWithinTwicePerWorker) {
  set_processor_count_override(4);
  // The peak is shared by the whole program, so it is reset before the run to drop what earlier
  // tests reached. The 40 frames written are far more than the 10 buffers allowed, so a writer
  // that kept them all would fail.
  reset_klna_frame_buffers_peak();
  const std::size_t before = klna_frame_buffers_live();
  const auto content = test::random_bytes(40 * MiB, 9);
  (void)written(content, MiB);
  // 2 × 4 in flight, the one being filled and the one just taken back.
  EXPECT_LE(klna_frame_buffers_peak() - before, 2u * 4u + 2u);
  EXPECT_EQ(klna_frame_buffers_live(), before);
}

TEST_F(KlnaWriterTest, StartFailuresAreRngOrKdfAndCloseTheOutput) {
  auto file = File::create_new(dir_.path() / "x.klna");
  ASSERT_TRUE(file);
  // The cost is the one thing that must be valid here, so that the failure comes from the salt
  // source, whose message has to arrive unchanged.
  auto no_random = start_klna_writer(ZipOutput::single_file(std::move(*file)), test::bytes_of("pw"), {8, 1, 1},
                                     [] { return IoResult<std::array<std::uint8_t, 16>>(io_fail(IoErrorKind::Other, "no entropy")); });
  ASSERT_FALSE(no_random);
  EXPECT_EQ(no_random.error().kind(), KlnaError::Kind::Rng);
  EXPECT_EQ(no_random.error().text(), "no entropy");
  auto again = File::create_new(dir_.path() / "y.klna");
  ASSERT_TRUE(again);
  // Now the salt works and the zero in the cost makes the key derivation fail.
  auto bad_cost = start_klna_writer(ZipOutput::single_file(std::move(*again)), test::bytes_of("pw"), {8, 0, 1},
                                    fixed_salt(cheap_layout()));
  ASSERT_FALSE(bad_cost);
  EXPECT_EQ(bad_cost.error().kind(), KlnaError::Kind::Kdf);
  EXPECT_EQ(std::filesystem::file_size(dir_.path() / "y.klna"), 0u) << "nothing written before the key exists";
}

TEST_F(KlnaWriterTest, AFullDiskAtFrameFiveStopsTheWriting) {
  if (!test::SmallTmpfs::possible()) GTEST_SKIP() << "needs a small file system, mounted as root";
  test::SmallTmpfs small(dir_.path() / "small", "5632k");  // room for five frames and a half
  ASSERT_TRUE(small.mounted());
  set_processor_count_override(3);
  auto file = File::create_new(dir_.path() / "small" / "x.klna");
  ASSERT_TRUE(file);
  const auto layout = cheap_layout();
  auto writer = start_klna_writer(ZipOutput::single_file(std::move(*file)), test::bytes_of(layout.password),
                                  layout.kdf, fixed_salt(layout));
  ASSERT_TRUE(writer);
  // Each piece is exactly one frame's worth of content, so the number of pieces follows the number
  // of frames.
  const auto content = test::random_bytes(MiB, 10);
  std::optional<IoError> failure;
  int pieces = 0;
  for (; pieces < 40 && !failure; ++pieces) {
    // Frames are written after they come back from the pool, so the error belongs to an earlier
    // frame than the one being passed in. With 3 workers up to 6 may be in flight.
    if (auto taken = write_klna_plaintext(*writer, content); !taken) failure = taken.error();
  }
  // If no write reported the full disk, finishing must, since it has to write the frames still
  // held.
  if (!failure) {
    auto finished = finish_klna_writer(std::move(*writer));
    if (!finished) failure = *finished.error().io_error();
  }
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->kind(), IoErrorKind::StorageFull) << failure->message();
  EXPECT_LT(pieces, 20) << "the writing stopped soon after the disk filled";
}

}  // namespace
}  // namespace brosk
