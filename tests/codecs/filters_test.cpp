// BCJ2, RISC-V and the byte swaps against what `7zz` writes, and their damaged inputs.
#include <gtest/gtest.h>
#include <lzma.h>

#include "codecs/bcj2.hpp"
#include "codecs/block_filters.hpp"
#include "codecs/codec_fixtures.hpp"
#include "codecs/seven_zip_probe.hpp"

namespace brosk::test {
namespace {

// LZMA or LZMA2 (by 7z method id) through liblzma, for the sub-streams of a BCJ2 folder.
std::vector<std::uint8_t> lzma_decode(const ProbeCoder& coder, std::span<const std::uint8_t> data, std::uint64_t size) {
  // liblzma finds the end of a filter chain by an entry with LZMA_VLI_UNKNOWN, so the second entry
  // must stay as it is.
  lzma_filter filters[2] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  filters[0].id = coder.id.size() == 1 && coder.id[0] == 0x21 ? LZMA_FILTER_LZMA2 : LZMA_FILTER_LZMA1;
  EXPECT_EQ(lzma_properties_decode(&filters[0], nullptr, coder.properties.data(), coder.properties.size()), LZMA_OK);
  lzma_stream strm = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_raw_decoder(&strm, filters), LZMA_OK);
  // lzma_properties_decode allocated the options with malloc, as no allocator was given. The
  // decoder has taken what it needs from them by now, so they can go before decoding starts.
  free(filters[0].options);
  std::vector<std::uint8_t> out(size);
  strm.next_in = data.data();
  strm.avail_in = data.size();
  strm.next_out = out.data();
  strm.avail_out = out.size();
  const lzma_ret ret = lzma_code(&strm, LZMA_RUN);
  // A raw LZMA stream may carry no end marker, and then filling the output ends the call with
  // LZMA_OK. The check that no output room is left is what shows the stream was complete.
  EXPECT_TRUE(ret == LZMA_OK || ret == LZMA_STREAM_END) << ret;
  EXPECT_EQ(strm.avail_out, 0u);
  lzma_end(&strm);
  return out;
}

// A BCJ2 folder's four decoder inputs, whatever coders 7zz put in front of the first three.
struct Bcj2Inputs {
  std::array<std::vector<std::uint8_t>, 4> streams;
  std::uint64_t size = 0;
};

Bcj2Inputs bcj2_inputs(const ProbeArchive& archive) {
  Bcj2Inputs in;
  const ProbeFolder& folder = archive.folders.at(0);
  unsigned bcj2 = 0;
  while (folder.coders.at(bcj2).inputs != 4) ++bcj2;
  // Bindings number inputs and outputs across the whole folder, not per coder. With three coders
  // of one input and one output ahead of BCJ2, its inputs are 3 to 6 and its output is 3.
  unsigned first_input = 0, first_output = 0;
  for (unsigned c = 0; c < bcj2; ++c) {
    first_input += folder.coders[c].inputs;
    first_output += folder.coders[c].outputs;
  }
  in.size = folder.unpack_sizes.at(first_output);
  for (unsigned k = 0; k < 4; ++k) {
    std::optional<std::uint64_t> bound_to;
    for (const auto& [input, output] : folder.bindings) {
      if (input == first_input + k) bound_to = output;
    }
    // An input without a binding is fed by a pack stream directly, so its bytes are already what
    // the decoder wants.
    if (!bound_to) {
      const auto packed = packed_input(archive, folder, bcj2, k);
      in.streams[k].assign(packed.begin(), packed.end());
      continue;
    }
    // The coder that makes that output, fed straight from a pack stream.
    unsigned c = 0, out = 0;
    while (out + folder.coders[c].outputs <= *bound_to) out += folder.coders[c++].outputs;
    // The walk stops at the coder whose output range covers the bound one: with one output each
    // and bound_to 2, it passes coders 0 and 1 and ends with c = 2.
    const auto packed = packed_input(archive, folder, c, 0);
    const ProbeCoder& coder = folder.coders[c];
    if (coder.id == std::vector<std::uint8_t>{0x00}) {
      in.streams[k].assign(packed.begin(), packed.end());
    } else {
      in.streams[k] = lzma_decode(coder, packed, folder.unpack_sizes.at(*bound_to));
    }
  }
  return in;
}

// reader_of copies each stream, so the decoder does not depend on the lifetime of `in`, and the
// same inputs can be decoded repeatedly.
std::unique_ptr<Reader> bcj2_over(const Bcj2Inputs& in) {
  return make_bcj2_decoder({reader_of(in.streams[0]), reader_of(in.streams[1]), reader_of(in.streams[2]),
                            reader_of(in.streams[3])},
                           in.size);
}

// Runs 7zz once for the whole suite and keeps the program bytes and both sets of decoder inputs in
// memory, as the temporary directory is gone when setup ends. The tests share these objects, so a
// test that damages a stream has to work on its own copy.
class Bcj2 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!tool_available("7zz")) return;
    original_ = new std::vector<std::uint8_t>(machine_code(3 << 20));
    TempDir dir;
    write_file(dir / "code.bin", *original_);
    // The bindings send BCJ2's first three streams through Copy coders, while the fourth stays
    // unbound. The archive therefore holds all four streams uncompressed.
    run_7zz({"a", "-bd", "-mhc=off", "-m0=BCJ2", "-m1=Copy", "-m2=Copy", "-m3=Copy", "-mb0s0:1", "-mb0s1:2",
             "-mb0s2:3", "copy.7z", "code.bin"},
            dir.path());
    // Here 7zz picks the coders behind BCJ2 itself, which brings in the lzma_decode path of
    // bcj2_inputs.
    run_7zz({"a", "-bd", "-mhc=off", "-mf=BCJ2", "lzma.7z", "code.bin"}, dir.path());
    copied_ = new Bcj2Inputs(bcj2_inputs(probe_7z(dir / "copy.7z")));
    compressed_ = new Bcj2Inputs(bcj2_inputs(probe_7z(dir / "lzma.7z")));
  }
  static void TearDownTestSuite() {
    delete original_;
    delete copied_;
    delete compressed_;
  }
  void SetUp() override {
    // Without the tool the shared pointers are still null, so this check has to come before they
    // are used.
    BROSK_REQUIRE_TOOL("7zz");
    ASSERT_NE(copied_, nullptr);
    ASSERT_EQ(copied_->size, original_->size());
  }
  static inline std::vector<std::uint8_t>* original_ = nullptr;
  static inline Bcj2Inputs* copied_ = nullptr;
  static inline Bcj2Inputs* compressed_ = nullptr;
};

TEST_F(Bcj2, RebuildsMachineCode) {
  // Conversions happened at all: the call and jump streams hold addresses.
  EXPECT_GT(copied_->streams[1].size(), 4000u);
  EXPECT_GT(copied_->streams[2].size(), 400u);
  for (const Bcj2Inputs* in : {copied_, compressed_}) {
    // Reads of 3 bytes are shorter than a four-byte address, so the decoder has to carry a partly
    // delivered address over to the next read.
    for (const std::size_t chunk : {std::size_t{1} << 16, std::size_t{3}}) {
      const auto out = read_all(*bcj2_over(*in), chunk);
      ASSERT_TRUE(out) << out.error().message();
      EXPECT_TRUE(*out == *original_) << chunk;
    }
  }
}

TEST_F(Bcj2, ShorterOutputStopsInsideAnAddress) {
  // Every prefix length is a valid output: cut at a few places, one of them inside a converted address.
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{100001}, copied_->size - 2}) {
    Bcj2Inputs in = *copied_;
    // Only the announced size shrinks; the streams keep all their bytes, so input left over must
    // not count as an error.
    in.size = size;
    const auto out = read_all(*bcj2_over(in));
    ASSERT_TRUE(out) << out.error().message();
    EXPECT_TRUE(std::equal(out->begin(), out->end(), original_->begin())) << size;
    EXPECT_EQ(out->size(), size);
  }
}

TEST_F(Bcj2, CutInputsEndEarly) {
  for (unsigned k = 0; k < 4; ++k) {
    Bcj2Inputs in = *copied_;
    // The announced size stays whole, so whichever stream is halved, the decoder runs out of input
    // before the output is complete.
    in.streams[k].resize(in.streams[k].size() / 2);
    const auto out = read_all(*bcj2_over(in));
    ASSERT_FALSE(out) << k;
    EXPECT_EQ(out.error().kind(), IoErrorKind::UnexpectedEof) << k << ": " << out.error().message();
  }
}

TEST_F(Bcj2, DamagedRangeStreamStartIsInvalidData) {
  Bcj2Inputs in = *copied_;
  // The range coder's stream begins with a zero byte, so a different first byte can be refused at
  // the start.
  in.streams[3][0] = 0x80;
  const auto out = read_all(*bcj2_over(in));
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().kind(), IoErrorKind::InvalidData);
  // Searching backwards from position 0 can match only there, so a result of 0 means the message
  // starts with the prefix.
  EXPECT_EQ(out.error().message().rfind("bcj2: ", 0), 0u);
}

TEST_F(Bcj2, FlippedBytesNeverReadOutOfBounds) {
  for (unsigned k = 0; k < 4; ++k) {
    for (int round = 0; round < 5; ++round) {
      Bcj2Inputs in = *copied_;
      auto& s = in.streams[k];
      // The five rounds hit offsets at one to five sevenths of the stream: for 700 bytes, 100,
      // 200, 300, 400 and 500.
      s[(s.size() / 7 * (round + 1)) % s.size()] ^= 0x5A;
      const auto out = read_all(*bcj2_over(in));
      // A changed byte may still decode, only to other output, so success is held to the length
      // alone and an error of any kind is accepted.
      if (out) {
        EXPECT_EQ(out->size(), in.size);
      }
    }
  }
}

TEST_F(Bcj2, InputErrorsPassThroughUnchanged) {
  for (unsigned k = 0; k < 4; ++k) {
    std::array<std::unique_ptr<Reader>, 4> inputs;
    for (unsigned j = 0; j < 4; ++j) {
      // The explicit conversion gives both branches of the conditional the type
      // std::unique_ptr<Reader>; a pointer to FailingReader would not match the other branch.
      inputs[j] = j == k ? std::unique_ptr<Reader>(std::make_unique<FailingReader>(copied_->streams[j], copied_->streams[j].size() / 3))
                         : reader_of(copied_->streams[j]);
    }
    const auto out = read_all(*make_bcj2_decoder(std::move(inputs), copied_->size));
    ASSERT_FALSE(out) << k;
    // The payload's type tells the injected error from one the decoder made up. It also shows that
    // Interrupted answers were retried, since those carry no InjectedFailure.
    EXPECT_NE(out.error().payload_as<InjectedFailure>(), nullptr) << k << ": " << out.error().message();
  }
}

// ---- one-input filters ----

struct FilterCase {
  // Serves both as the method name in the 7zz command and as the suffix of the test's name, so it
  // must be a valid test name.
  const char* method;
  std::unique_ptr<Reader> (*make)(std::unique_ptr<Reader>);
};

// make_riscv_decoder has a start offset parameter too, and a default argument does not change a
// function's type. The wrapper gives it the one-parameter signature that FilterCase::make needs.
std::unique_ptr<Reader> riscv_at_zero(std::unique_ptr<Reader> in) { return make_riscv_decoder(std::move(in)); }

class OneInputFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(OneInputFilter, UndoesWhat7zzWrote) {
  BROSK_REQUIRE_TOOL("7zz");
  // Random bytes hold many instruction patterns (0x17 and 0xEF low bytes); odd lengths leave tails.
  for (const std::size_t size : {std::size_t{5}, std::size_t{8}, std::size_t{4099}, std::size_t{300001}}) {
    TempDir dir;
    const auto data = random_bytes(size, size);
    write_file(dir / "data.bin", data);
    // Turning automatic filters off leaves the tested method as the only coder, so pack stream 0
    // is exactly what that filter wrote.
    run_7zz({"a", "-bd", "-mhc=off", "-mf=off", std::string("-m0=") + GetParam().method, "f.7z", "data.bin"}, dir.path());
    const ProbeArchive archive = probe_7z(dir / "f.7z");
    ASSERT_FALSE(archive.folders.empty());
    const auto packed = archive.pack_stream(0);
    // A few random bytes may hold nothing to convert, so a change is demanded of the largest input
    // only.
    if (size > 100000) {
      EXPECT_FALSE(std::equal(packed.begin(), packed.end(), data.begin())) << "nothing converted";
    }
    for (const std::size_t step : {std::size_t{1} << 20, std::size_t{7}}) {
      // SIZE_MAX puts the failure out of reach, which leaves a source that gives short and
      // interrupted reads. Output reads of 5 bytes do not line up with groups of 2 or 4.
      auto out = read_all(*GetParam().make(std::make_unique<FailingReader>(packed, SIZE_MAX, step)), 5);
      ASSERT_TRUE(out) << out.error().message();
      EXPECT_TRUE(*out == data) << GetParam().method << " " << size << " step " << step;
    }
  }
}

TEST_P(OneInputFilter, SourceErrorsPassThroughUnchanged) {
  const auto data = random_bytes(100000);
  // The source breaks off with 30000 bytes to go, so the filter meets the error in mid-stream and
  // must not turn it into an end of data.
  const auto out = read_all(*GetParam().make(std::make_unique<FailingReader>(data, 70000)));
  ASSERT_FALSE(out);
  EXPECT_NE(out.error().payload_as<InjectedFailure>(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Filters, OneInputFilter,
                         ::testing::Values(FilterCase{"RISCV", riscv_at_zero}, FilterCase{"Swap2", make_swap2_decoder},
                                           FilterCase{"Swap4", make_swap4_decoder}),
                         [](const auto& info) { return std::string(info.param.method); });

TEST(Swap, ReversesWholeGroupsAndKeepsTheTail) {
  // Seven bytes make three pairs and one byte over, or one group of four and three bytes over.
  const std::vector<std::uint8_t> in{1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(*read_all(*make_swap2_decoder(reader_of(in))), (std::vector<std::uint8_t>{2, 1, 4, 3, 6, 5, 7}));
  EXPECT_EQ(*read_all(*make_swap4_decoder(reader_of(in))), (std::vector<std::uint8_t>{4, 3, 2, 1, 5, 6, 7}));
}

TEST(Riscv, StartOffsetShiftsTheAddresses) {
  // JAL x1 at address 0x1000 with the absolute target 0x1800: at start offset 0x1000 the relative
  // offset is 0x800; at start offset 0 it would be 0x1800.
  const std::vector<std::uint8_t> jal_abs{0xEF, 0x00, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
  // The third byte holds the target from bit 9 upwards: 0x0C << 9 = 0x1800. Taking off the start
  // offset 0x1000 leaves the relative 0x800.
  const auto at_0x1000 = *read_all(*make_riscv_decoder(reader_of(jal_abs), 0x1000));
  const auto at_zero = *read_all(*make_riscv_decoder(reader_of(jal_abs), 0));
  EXPECT_NE(at_0x1000, at_zero);
  // A JAL to +0x800 encodes imm[11] in bit 20 (byte 2, bit 4).
  EXPECT_EQ(at_0x1000, (std::vector<std::uint8_t>{0xEF, 0x00, 0x10, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace brosk::test
