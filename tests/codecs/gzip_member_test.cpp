// The gzip member decoders of both libraries behind the member loop: the same bytes and the same
// verdicts for headers with every optional field, concatenated members, damaged trailers, cuts and
// trailing bytes, whatever the input's pieces (a trickle of one byte a read puts members' ends in every
// position relative to the input buffer, including the bytes a decoder reads ahead).
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "codecs/inflate.hpp"
#include "codecs/step_reader.hpp"
#include "support/test_support.hpp"

namespace brosk {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One gzip member made by zlib, with the optional header fields when asked.
Bytes gzip_member(const Bytes& data, bool full_header = false) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  gz_header header{};
  std::string name = "name.txt", comment = "a comment";
  Bytes extra = {'A', 'B', 2, 0, 'x', 'y'};
  if (full_header) {
    header.name = reinterpret_cast<Bytef*>(name.data());
    header.comment = reinterpret_cast<Bytef*>(comment.data());
    header.extra = extra.data();
    header.extra_len = static_cast<uInt>(extra.size());
    header.hcrc = 1;
    header.time = 1'600'000'000;
    EXPECT_EQ(deflateSetHeader(&z, &header), Z_OK);
  }
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A source that hands out at most `step` bytes a read.
class Pieces final : public Reader {
 public:
  Pieces(const Bytes& bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    const std::size_t n = std::min({buf.size(), step_, bytes_.size() - pos_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
    pos_ += n;
    return n;
  }

 private:
  const Bytes& bytes_;
  std::size_t step_;
  std::size_t pos_ = 0;
};

struct Decoded {
  Bytes data;
  std::optional<IoError> error;
};

Decoded decode(const Bytes& file, InflateBackend backend, std::size_t step) {
  Pieces source(file, step);
  StepReader reader(source, make_gzip_member_decoder(backend),
                    StepReaderOptions{.name = "gzip", .input_capacity = 32768, .framing = Framing::Members});
  Decoded out;
  std::uint8_t buf[4096];
  for (;;) {
    auto n = reader.read(buf);
    if (!n) {
      out.error = n.error();
      return out;
    }
    if (*n == 0) return out;
    out.data.insert(out.data.end(), buf, buf + *n);
  }
}

struct Case {
  const char* label;
  std::function<Bytes()> file;
  Bytes expected;                      // the decoded bytes, when it decodes
  std::optional<IoErrorKind> failure;  // the kind of the failure, when it fails
  // Fails, of one kind or another: too short to tell from a cut header alike in every library.
  bool fails_somehow = false;
};

TEST(GzipMember, BothLibrariesAgreeWhateverThePieces) {
  const Bytes text = test::compressible_bytes(300000, 4);
  const Bytes noise = test::random_bytes(70000, 5);
  const Bytes small = {'s', 'm', 'a', 'l', 'l'};
  auto damaged_trailer = [&](std::size_t from_end) {
    Bytes m = gzip_member(small);
    m[m.size() - from_end] ^= 0x40;
    return m;
  };
  const std::vector<Case> table = {
      {"one member", [&] { return gzip_member(text); }, text, std::nullopt},
      {"every optional header field", [&] { return gzip_member(small, true); }, small, std::nullopt},
      {"members one after another, an empty one among them",
       [&] { return cat({gzip_member(noise), gzip_member({}), gzip_member(small, true), gzip_member(text)}); },
       cat({noise, small, text}), std::nullopt},
      {"CRC-32 of the data wrong", [&] { return damaged_trailer(8); }, {}, IoErrorKind::InvalidData},
      {"size in the trailer wrong", [&] { return damaged_trailer(4); }, {}, IoErrorKind::InvalidData},
      {"cut inside the trailer", [&] { Bytes m = gzip_member(text); m.resize(m.size() - 3); return m; }, {},
       IoErrorKind::UnexpectedEof},
      {"cut inside the header", [&] { Bytes m = gzip_member(small, true); m.resize(12); return m; }, {},
       IoErrorKind::UnexpectedEof},
      {"bytes after the last member that are no member",
       [&] { return cat({gzip_member(small), Bytes(40, 'g')}); }, {}, IoErrorKind::InvalidData},
      {"a few bytes after the last member", [&] { return cat({gzip_member(small), Bytes{'g', 'h', 'i'}}); }, {},
       std::nullopt, true},
  };
  for (const Case& c : table) {
    const Bytes file = c.file();
    for (const InflateBackend backend : {InflateBackend::Zlib, InflateBackend::Isal}) {
      for (const std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{9}, std::size_t{1000}, file.size()}) {
        SCOPED_TRACE(std::string(c.label) + ", " + inflate_backend_name(backend) + ", pieces of " + std::to_string(step));
        const Decoded got = decode(file, backend, step);
        if (c.failure) {
          ASSERT_TRUE(got.error);
          EXPECT_EQ(got.error->kind(), *c.failure) << got.error->message();
          EXPECT_TRUE(got.error->message().starts_with("gzip: ")) << got.error->message();
        } else if (c.fails_somehow) {
          EXPECT_TRUE(got.error);
        } else {
          ASSERT_FALSE(got.error) << got.error->message();
          EXPECT_EQ(got.data, c.expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace brosk
