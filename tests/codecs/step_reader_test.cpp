// The one reader loop behind every library-backed decoder: members, sizes, the end of the input and
// decoders that stop making progress.
#include "codecs/step_reader.hpp"

#include <bzlib.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "codecs/raw_decoders.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

// A decoder that copies its input to its output, at most `piece` bytes a step, and calls a stream
// finished at every '|' (taken, not copied). `stuck` makes it take and give nothing ever.
class CopyUntilBar final : public StepDecoder {
 public:
  explicit CopyUntilBar(std::size_t piece = 1000, bool stuck = false) : piece_(piece), stuck_(stuck) {}
  IoResult<void> reset() override {
    // Counted so that a test can check how often the reader resets its decoder; steps serves the
    // same purpose for decode().
    ++resets;
    ended_ = false;
    return {};
  }
  IoResult<DecodeStep> decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool) override {
    ++steps;
    // Once a stream has ended, each further step takes nothing and reports finished again until
    // reset() is called. A stuck decoder reports no progress and no end.
    if (stuck_ || ended_) return DecodeStep{.finished = ended_};
    DecodeStep step;
    // The input taken is bounded by the output space too, and produced never exceeds consumed, so
    // the write below stays inside out. For "ab|c" a step consumes 3 bytes, produces 2 and leaves
    // the c to the caller.
    const std::size_t n = std::min({in.size(), out.size(), piece_});
    for (; step.consumed < n; ++step.consumed) {
      if (in[step.consumed] == '|') {
        ++step.consumed;
        step.finished = ended_ = true;
        break;
      }
      out[step.produced++] = in[step.consumed];
    }
    return step;
  }
  int resets = 0;
  int steps = 0;

 private:
  std::size_t piece_;
  bool stuck_;
  bool ended_ = false;
};

// A source that hands out its text in the given read sizes.
class PiecesReader final : public Reader {
 public:
  PiecesReader(std::string text, std::deque<std::size_t> sizes) : text_(std::move(text)), sizes_(std::move(sizes)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    std::size_t n = std::min(buf.size(), text_.size() - pos_);
    // Each call uses up one size, even if the buffer was smaller, but the position moves only by
    // what was copied, so no text is lost. When the sizes run out, a read fills as much of the
    // buffer as it can; 0 means the end of the text.
    if (!sizes_.empty()) {
      n = std::min(n, sizes_.front());
      sizes_.pop_front();
    }
    std::copy_n(text_.data() + pos_, n, buf.data());
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::deque<std::size_t> sizes_;
  std::size_t pos_ = 0;
};

IoResult<std::string> read_all(Reader& reader) {
  std::string out;
  // A buffer this small makes longer outputs, such as the 8 bytes of "abcdefgh", take more than
  // one read.
  std::uint8_t buf[7];
  for (;;) {
    auto n = reader.read(buf);
    // Output gathered before an error is dropped, so a failing case has no partial text to
    // compare.
    if (!n) return std::unexpected(n.error());
    if (*n == 0) return out;
    out.append(reinterpret_cast<const char*>(buf), *n);
  }
}

TEST(StepReader, FramingDecidesWhatFollowsTheFirstStream) {
  struct Case {
    const char* label;
    std::string input;
    std::deque<std::size_t> reads;
    Framing framing;
    std::string expected;
  };
  // In the {4, 4} row the first read delivers exactly "abc|". The member ends with no input left
  // over, so the reader has to ask the source again before it can tell whether another member
  // follows.
  const Case cases[] = {
      {"single stream, the rest ignored", "abc|def|", {}, Framing::Single, "abc"},
      {"members one after another", "abc|def|gh|", {}, Framing::Members, "abcdefgh"},
      {"a member that ends exactly where a source read ends", "abc|def|", {4, 4}, Framing::Members, "abcdef"},
      {"reads of one byte", "ab|cd|", {1, 1, 1, 1, 1, 1, 1}, Framing::Members, "abcd"},
  };
  for (const Case& c : cases) {
    CopyUntilBar decoder;
    // The decoder is passed by reference here and must outlive the reader, so it is declared
    // first.
    StepReader reader(std::make_unique<PiecesReader>(c.input, c.reads), decoder,
                      StepReaderOptions{.name = "test", .input_capacity = 16, .framing = c.framing});
    auto got = read_all(reader);
    ASSERT_TRUE(got) << c.label << ": " << got.error().message();
    EXPECT_EQ(*got, c.expected) << c.label;
  }
}

TEST(StepReader, EndsOfInputAndSizes) {
  struct Case {
    const char* label;
    std::string input;
    std::optional<std::uint64_t> size;
    IoErrorKind kind;  // Other: success
    std::string expected;
  };
  // Without a size, only the end of the stream counts as a proper end. With a size, "abcdef" and 4
  // succeeds although no bar was seen, while "abc|" and 5 is an error because the stream finished
  // one step too soon: 3 bytes instead of 5.
  const Case cases[] = {
      {"input ends inside the stream", "abc", {}, IoErrorKind::UnexpectedEof, ""},
      {"empty input", "", {}, IoErrorKind::UnexpectedEof, ""},
      {"the stream ends before the size", "abc|", 5, IoErrorKind::InvalidData, ""},
      {"the size is reached before the stream ends", "abcdef", 4, IoErrorKind::Other, "abcd"},
      {"stream and size end together", "abcd|", 4, IoErrorKind::Other, "abcd"},
  };
  for (const Case& c : cases) {
    // Unlike the tests that borrow a decoder, this hands over a unique_ptr, so the reader owns it.
    StepReader reader(std::make_unique<PiecesReader>(c.input, std::deque<std::size_t>{}),
                      std::make_unique<CopyUntilBar>(), StepReaderOptions{.name = "test", .output_size = c.size});
    auto got = read_all(reader);
    if (c.kind == IoErrorKind::Other) {
      ASSERT_TRUE(got) << c.label << ": " << got.error().message();
      EXPECT_EQ(*got, c.expected) << c.label;
      continue;
    }
    ASSERT_FALSE(got) << c.label;
    EXPECT_EQ(got.error().kind(), c.kind) << c.label << ": " << got.error().message();
    EXPECT_TRUE(got.error().message().starts_with("test: ")) << got.error().message();
    // A failure stays: the next read reports it again.
    std::uint8_t byte;
    auto again = reader.read(std::span(&byte, 1));
    ASSERT_FALSE(again) << c.label;
    EXPECT_EQ(again.error().kind(), c.kind);
  }
}

TEST(StepReader, ADecoderThatStopsMakingProgressIsAnErrorNotALoop) {
  CopyUntilBar stuck(1000, true);
  StepReader reader(std::make_unique<PiecesReader>("abc", std::deque<std::size_t>{}), stuck,
                    StepReaderOptions{.name = "test"});
  auto got = read_all(reader);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind(), IoErrorKind::InvalidData);
  // The reader has to give up after a few steps without progress. The bound leaves the exact
  // number open but fails if it keeps trying for long.
  EXPECT_LT(stuck.steps, 5);
}

TEST(StepReader, ABorrowedDecoderIsResetBeforeItsFirstStep) {
  CopyUntilBar decoder;
  // The second round reuses a decoder that ended its stream in the first. Without a reset it would
  // report finished at once and give no output. The count must equal the round, so each reader
  // resets exactly once for a single stream.
  for (int run = 1; run <= 2; ++run) {
    StepReader reader(std::make_unique<PiecesReader>("xy|", std::deque<std::size_t>{}), decoder,
                      StepReaderOptions{.name = "test"});
    auto got = read_all(reader);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "xy");
    EXPECT_EQ(decoder.resets, run);
  }
}

std::vector<std::uint8_t> bzip2(const std::string& text) {
  // The extra 1000 bytes leave room for bzip2's overhead, which can make short or incompressible
  // text grow.
  std::vector<char> out(text.size() + 1000);
  // Carries the capacity into the call and the compressed length out of it; the return statement
  // relies on the latter to trim the buffer.
  unsigned length = static_cast<unsigned>(out.size());
  EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(text.data()),
                                     static_cast<unsigned>(text.size()), 9, 0, 0),
            BZ_OK);
  return std::vector<std::uint8_t>(out.begin(), out.begin() + length);
}

// ZIP entries hold one bzip2 stream and end there; files of parallel compressors hold several.
TEST(RawDecoders, Bzip2FramingSingleAndMembers) {
  std::vector<std::uint8_t> two = bzip2("first stream ");
  const auto second = bzip2("second stream");
  two.insert(two.end(), second.begin(), second.end());
  // The same two joined streams are read both ways: Single must stop after the first, Members must
  // carry on into the second.
  for (const auto& [framing, expected] : {std::pair{Framing::Single, "first stream "},
                                          std::pair{Framing::Members, "first stream second stream"}}) {
    // Made anew in each round, since the previous reader has already consumed its source.
    MemoryReader source(two);
    auto reader = open_bzip2_decoder(source, framing);
    auto got = read_all(*reader);
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, expected);
  }
}

TEST(RawDecoders, LzmaSettingsLiblzmaRefusesFailAtCreation) {
  MemoryReader source({});
  // liblzma requires lc + lp to be at most 4. Here 4 + 1 = 5 is refused, while 3 + 1 = 4 below is
  // accepted. The source is empty in both calls, so the settings alone decide the outcome.
  auto refused = open_lzma1_decoder(source, Lzma1Options{.lc = 4, .lp = 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), IoErrorKind::Unsupported);
  EXPECT_TRUE(open_lzma1_decoder(source, Lzma1Options{.lc = 3, .lp = 1}));
}

}  // namespace
}  // namespace brosk
