#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "core/buffered_writer.hpp"
#include "progress/cancelled.hpp"

namespace brosk {
namespace {

// Appends to a string the test owns, so that what reached it stays visible after the writer is gone;
// fails with `error` instead once that is set.
class SinkWriter final : public Writer {
 public:
  explicit SinkWriter(std::string* out) : out_(out) {}
  IoResult<std::size_t> write(std::span<const std::uint8_t> data) override {
    if (fail_with) return std::unexpected(*fail_with);
    out_->append(reinterpret_cast<const char*>(data.data()), data.size());
    ++writes;
    return data.size();
  }
  std::optional<IoError> fail_with;
  int writes = 0;

 private:
  std::string* out_;
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(BufferedWriter, CollectsSmallWritesAndPassesLargeOnesStraightOn) {
  std::string out;
  BufferedWriter<SinkWriter> writer(SinkWriter(&out), 8);
  ASSERT_TRUE(writer.write(bytes_of("abc")));
  ASSERT_TRUE(writer.write(bytes_of("defg")));
  EXPECT_EQ(out, "");
  // Does not fit: the buffer goes first, then the piece, as large as the buffer, goes straight on.
  ASSERT_TRUE(writer.write(bytes_of("01234567")));
  EXPECT_EQ(out, "abcdefg01234567");
  EXPECT_EQ(writer.inner().writes, 2);
  ASSERT_TRUE(writer.write(bytes_of("xy")));
  auto inner = writer.into_inner();
  ASSERT_TRUE(inner);
  EXPECT_EQ(out, "abcdefg01234567xy");
}

TEST(BufferedWriter, InnerErrorsPassThroughUnchanged) {
  std::string out;
  BufferedWriter<SinkWriter> writer(SinkWriter(&out), 8);
  ASSERT_TRUE(writer.write(bytes_of("abc")));
  writer.inner().fail_with = cancelled_io_error();
  const auto flushed = writer.flush();
  ASSERT_FALSE(flushed);
  EXPECT_TRUE(is_cancelled(flushed.error()));
  const auto large = writer.write(bytes_of("0123456789"));
  ASSERT_FALSE(large);
  EXPECT_TRUE(is_cancelled(large.error()));
}

TEST(BufferedWriter, DestructionAndReplacementWriteTheBufferOut) {
  std::string first, second;
  {
    BufferedWriter<SinkWriter> writer(SinkWriter(&first), 8);
    ASSERT_TRUE(writer.write(bytes_of("abc")));
  }
  EXPECT_EQ(first, "abc");

  first.clear();
  BufferedWriter<SinkWriter> writer(SinkWriter(&first), 8);
  ASSERT_TRUE(writer.write(bytes_of("old")));
  writer = BufferedWriter<SinkWriter>(SinkWriter(&second), 8);
  EXPECT_EQ(first, "old");
  ASSERT_TRUE(writer.write(bytes_of("new")));
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(second, "new");
}

TEST(BufferedWriter, AWriterMovedFromHoldsNoBufferedBytes) {
  std::string out;
  BufferedWriter<SinkWriter> from(SinkWriter(&out), 8);
  ASSERT_TRUE(from.write(bytes_of("abc")));
  BufferedWriter<SinkWriter> to(std::move(from));
  // Writing to the one moved from must neither touch the buffer it gave away nor repeat its bytes.
  ASSERT_TRUE(from.write(bytes_of("z")));
  ASSERT_TRUE(from.flush());
  EXPECT_EQ(out, "z");
  ASSERT_TRUE(to.flush());
  EXPECT_EQ(out, "zabc");
}

TEST(BufferedWriter, RoomFilledInPlaceJoinsTheBufferedBytesInOrder) {
  std::string out;
  BufferedWriter<SinkWriter> writer(SinkWriter(&out), 8);
  ASSERT_TRUE(writer.write(bytes_of("ab")));
  auto room = writer.reserve(4);
  ASSERT_TRUE(room);
  ASSERT_EQ(room->size(), 4u);
  std::copy_n("cdef", 4, room->begin());
  writer.commit(3);  // only what was committed counts: "f" is not
  EXPECT_EQ(out, "");
  // Less free than asked for: the buffer goes out first, then the whole capacity is offered at most.
  room = writer.reserve(100);
  ASSERT_TRUE(room);
  EXPECT_EQ(out, "abcde");
  ASSERT_EQ(room->size(), 8u);
  std::copy_n("gh", 2, room->begin());
  writer.commit(2);
  ASSERT_TRUE(writer.write(bytes_of("ij")));
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(out, "abcdeghij");
  // A failed write-out is the reserve's error; a writer moved from offers no room.
  ASSERT_TRUE(writer.write(bytes_of("klmnop")));
  writer.inner().fail_with = cancelled_io_error();
  room = writer.reserve(4);
  ASSERT_FALSE(room);
  EXPECT_TRUE(is_cancelled(room.error()));
  BufferedWriter<SinkWriter> to(std::move(writer));
  room = writer.reserve(4);
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->empty());
}

}  // namespace
}  // namespace brosk
