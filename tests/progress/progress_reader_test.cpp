/*
 * Checks that ProgressReader, a layer over another reader, tests the cancel flag before it reads
 * and adds what it got to a JobProgress. TrickleReader is the source that delivers small pieces
 * and can fail or request a cancel at a chosen call; MemoryReader serves for the seeks. Most of
 * the tests go through read_exact, which turns one request into several reads and so shows what
 * happens between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "progress/cancelled.hpp"
#include "progress/job_progress.hpp"
#include "progress/progress_reader.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A read-only source that hands out a few bytes per call and can interrupt itself or request a cancel.
class TrickleReader final : public Reader {
 public:
  // The data is held by reference and must outlive the reader.
  TrickleReader(const Bytes& data, std::size_t step) : data_(data), step_(step) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // Counted before the tests below, so call numbers start at 1 and the default of -1 matches no
    // call.
    ++reads;
    // Fails before the position moves, so a retry gets the same bytes and nothing is skipped.
    if (interrupt_at == reads) return io_fail(IoErrorKind::Interrupted, "interrupted");
    if (cancel_at == reads && progress != nullptr) progress->request_cancel();
    // With 60 bytes, a step of 25 and a large buffer the calls give 25, 25, 10 and then 0, which
    // stands for the end.
    const std::size_t n = std::min({buf.size(), step_, data_.size() - pos_});
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return n;
  }
  int reads = 0;
  int interrupt_at = -1;
  int cancel_at = -1;
  JobProgress* progress = nullptr;

 private:
  const Bytes& data_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

TEST(ProgressReader, ACancelRequestedBeforeTheFirstReadStopsIt) {
  const Bytes data = test::random_bytes(100);
  TrickleReader source(data, 100);
  JobProgress progress;
  // Starting from 7 tells a count left alone from one set back to 0.
  progress.add_bytes_done(7);
  progress.request_cancel();
  ProgressReader reader(source, progress);
  Bytes buf(10);
  auto n = reader.read(buf);
  ASSERT_FALSE(n);
  EXPECT_TRUE(is_cancelled(n.error()));
  // The flag is tested first, so the source is not even asked.
  EXPECT_EQ(source.reads, 0);
  EXPECT_EQ(progress.bytes_done(), 7u);
}

TEST(ProgressReader, AnExactReadPastTheEndCountsWhatItGot) {
  const Bytes data = test::random_bytes(60);
  TrickleReader source(data, 25);
  JobProgress progress;
  ProgressReader reader(source, progress);
  Bytes buf(100);
  auto done = read_exact(reader, buf);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind(), IoErrorKind::UnexpectedEof);
  EXPECT_EQ(done.error().message(), "failed to fill whole buffer");
  // The request for 100 bytes fails as a whole, yet the 60 that arrived stay counted and the
  // position agrees.
  EXPECT_EQ(progress.bytes_done(), 60u);
  EXPECT_EQ(reader.position(), 60u);
}

TEST(ProgressReader, EveryInnerReadOfACompositeReadTestsTheFlag) {
  const Bytes data = test::random_bytes(1000);
  TrickleReader source(data, 10);
  JobProgress progress;
  source.progress = &progress;
  source.interrupt_at = 2;  // retried by read_exact
  source.cancel_at = 4;     // the flag is set during the fourth inner read, which still delivers
  ProgressReader reader(source, progress);
  Bytes buf(500);
  auto done = read_exact(reader, buf);
  ASSERT_FALSE(done);
  EXPECT_TRUE(is_cancelled(done.error()));
  // A fifth read is refused before it reaches the source, although 470 of the 500 bytes are still
  // wanted.
  EXPECT_EQ(source.reads, 4);
  // Reads 1, 3 and 4 delivered 10 bytes each; what was counted stays counted.
  EXPECT_EQ(progress.bytes_done(), 30u);
}

TEST(ProgressReader, SeeksPassThroughUntestedAndUncounted) {
  const Bytes data = test::random_bytes(1000);
  MemoryReader source(data);
  JobProgress progress;
  ProgressReader reader(source, progress);
  Bytes buf(100);
  ASSERT_TRUE(read_exact(reader, buf));
  EXPECT_EQ(progress.bytes_done(), 100u);
  progress.request_cancel();
  // A pending cancel does not stop a seek; only the read at the end of this test fails on it.
  ASSERT_TRUE(reader.seek(900));
  EXPECT_EQ(source.position(), 900u);
  EXPECT_EQ(*reader.length(), 1000u);
  EXPECT_EQ(progress.bytes_done(), 100u);
  EXPECT_FALSE(reader.read(buf));
}

TEST(ProgressReader, AReadOnlySourceCannotSeek) {
  const Bytes data = test::random_bytes(50);
  TrickleReader source(data, 50);
  JobProgress progress;
  ProgressReader reader(source, progress);
  // TrickleReader has neither seek nor length of its own, so both report that they are
  // unsupported.
  EXPECT_EQ(reader.seek(0).error().kind(), IoErrorKind::Unsupported);
  EXPECT_EQ(reader.length().error().kind(), IoErrorKind::Unsupported);
  Bytes buf(20);
  ASSERT_TRUE(reader.read(buf));
  // The position still works without seeking: 20 of the 50 bytes fitted the buffer.
  EXPECT_EQ(reader.position(), 20u);
}

}  // namespace
}  // namespace brosk
