/*
 * Checks the basic I/O pieces: errors built from system codes, the loops that turn partial reads
 * and writes into whole ones, and a byte buffer that clears what it gives up. Small fake readers
 * and writers force cases a plain memory reader does not produce, such as interruptions and writes
 * that accept nothing.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "core/io.hpp"
#include "core/wipe.hpp"
#include "platform/os_error.hpp"

namespace brosk {
namespace {

TEST(IoError, OsErrorDisplaysSystemMessageAndCode) {
  const IoError error = os_error(ENOENT);
  EXPECT_EQ(error.message(), "No such file or directory (os error 2)");
  EXPECT_EQ(error.os_code(), ENOENT);
  EXPECT_EQ(error.kind(), IoErrorKind::NotFound);
  EXPECT_EQ(os_error(EEXIST).kind(), IoErrorKind::AlreadyExists);
  // An error made from a kind and a text has no system code, which reads as nullopt and not as 0.
  EXPECT_EQ(IoError(IoErrorKind::InvalidData, "bad").os_code(), std::nullopt);
}

// Hands out at most `step` bytes a call and reports Interrupted every other call.
class JumpyReader final : public Reader {
 public:
  JumpyReader(std::span<const std::uint8_t> data, std::size_t step) : inner_(data), step_(step) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // The count starts at 0, so the very first call is interrupted; no data is consumed by such a
    // call.
    if ((calls_++ % 2) == 0) return io_fail(IoErrorKind::Interrupted, "again");
    return inner_.read(buf.first(std::min(buf.size(), step_)));
  }

 private:
  MemoryReader inner_;
  std::size_t step_;
  int calls_ = 0;
};

TEST(ReadExact, RetriesInterruptedAndShortReads) {
  const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7};
  JumpyReader reader(data, 3);
  std::vector<std::uint8_t> out(7);
  // Seven bytes in steps of 3 arrive as 3, 3 and 1, each after one interruption: six calls in all.
  ASSERT_TRUE(read_exact(reader, out));
  EXPECT_EQ(out, data);
}

TEST(ReadExact, EndOfDataIsUnexpectedEof) {
  const std::vector<std::uint8_t> data = {1, 2};
  MemoryReader reader(data);
  std::uint8_t out[3];
  auto result = read_exact(reader, out);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), IoErrorKind::UnexpectedEof);
}

// Reports success with zero bytes, so a loop that stopped only on errors would never end.
class ZeroWriter final : public Writer {
 public:
  IoResult<std::size_t> write(std::span<const std::uint8_t>) override { return 0; }
};

TEST(WriteAll, WriterThatAcceptsNothingIsWriteZero) {
  ZeroWriter writer;
  const std::uint8_t data[1] = {1};
  auto result = write_all(writer, data);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), IoErrorKind::WriteZero);
}

TEST(SecureBuffer, GrowsKeepingContentAndMovesOwnership) {
  SecureBuffer a(3);
  a[0] = 7;
  a[2] = 9;
  a.resize(100);
  EXPECT_EQ(a[0], 7);
  EXPECT_EQ(a[2], 9);
  EXPECT_EQ(a[99], 0);
  SecureBuffer b = std::move(a);
  EXPECT_EQ(b.size(), 100u);
  EXPECT_TRUE(a.empty());
  b.resize(1);
  // Index 2 held 9 before the shrink to 1; growing again must show 0 there.
  b.resize(3);
  EXPECT_EQ(b[2], 0) << "bytes beyond a shrink must not come back";
}

TEST(SecureBuffer, ShrinkingWipesTheBytesItGivesUpAtOnce) {
  SecureBuffer buffer(64);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = 0xA5;
  // Taken before the shrink, so the bytes past the new size can still be looked at through it.
  const std::uint8_t* memory = buffer.data();
  buffer.resize(8);
  // The memory is kept for a later growth; what lies past the new size must already read as zero.
  ASSERT_EQ(buffer.data(), memory);
  for (std::size_t i = 8; i < 64; ++i) EXPECT_EQ(memory[i], 0) << i;
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(memory[i], 0xA5) << i;
}

}  // namespace
}  // namespace brosk
