/*
 * Maps a stream kind to its decoder and sets the framing and input size each one gets. Most kinds
 * only pass the source on, and their data are first read when the caller reads. The .lzma kind is
 * different: its header is parsed here, turned into Lzma1Options, and the source is handed on with
 * one byte put back in front. read_prefix then drains such a reader into a fixed buffer.
 */
#include "codecs/stream_decoder.hpp"

#include <algorithm>
#include <array>

#include "codecs/raw_decoders.hpp"
#include "codecs/step_reader.hpp"
#include "core/bytes.hpp"

namespace brosk {
namespace {

// Rounds up to a multiple of 16: 4097 gives 4112, and 4096 stays. The sum is done in 64 bits, but
// the result must fit in 32, so values may not exceed 0xFFFFFFF0.
std::uint32_t round_up_16(std::uint64_t value) { return static_cast<std::uint32_t>((value + 15) / 16 * 16); }

// A header error of a raw LZMA stream: kind Other with the decoder's own text.
std::unexpected<IoError> lzma_header_error(const char* text) { return io_fail(IoErrorKind::Other, text); }

std::unique_ptr<Reader> open_gzip_decoder(DecoderSource source, std::size_t input_capacity) {
  return std::make_unique<StepReader>(
      std::move(source), make_gzip_member_decoder(),
      StepReaderOptions{.name = "gzip", .input_capacity = input_capacity, .framing = Framing::Members});
}

// One byte already taken from a source, then the rest of the source.
class ByteThenSource final : public Reader {
 public:
  ByteThenSource(std::uint8_t byte, DecoderSource rest) : byte_(byte), rest_(std::move(rest)) {}
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    // The byte goes out alone, even into a larger buffer, so an error from the rest cannot lose
    // it.
    if (!given_) {
      given_ = true;
      buf[0] = byte_;
      return 1;
    }
    return rest_.reader().read(buf);
  }

 private:
  std::uint8_t byte_;
  DecoderSource rest_;
  bool given_ = false;
};

// The .lzma format: 13 header bytes (properties, dictionary size, uncompressed size or all ones), then
// the range-coded data.
IoResult<std::unique_ptr<Reader>> open_lzma_alone_decoder(DecoderSource source) {
  std::array<std::uint8_t, 13> header{};
  if (auto r = read_exact(source.reader(), header); !r) {
    if (r.error().kind() == IoErrorKind::UnexpectedEof) return std::unexpected(stream_ended_early("lzma"));
    return std::unexpected(std::move(r).error());
  }
  const std::uint8_t props = header[0];
  // Valid values are below 9 * 5 * 5 = 225, which keeps pb at 4 or less.
  if (props >= 225) return lzma_header_error("invalid props byte");
  const std::uint32_t dict_size = load_le32(&header[1]);
  // Any larger value would round up to 2^32 in round_up_16 and wrap to a window of 0.
  if (dict_size > 0xFFFFFFF0u) return lzma_header_error("dict size too large");
  const std::uint64_t unpacked_size = load_le64(&header[5]);
  // A stream of known size never needs a window larger than its output.
  std::uint32_t window = round_up_16(std::max<std::uint32_t>(dict_size, 4096));
  // With an 8 MiB dictionary and 10001 bytes of output the window becomes 10016; with 100 bytes it
  // is the minimum, 4096. All ones means the size is unknown, so the header's window stays.
  if (unpacked_size != UINT64_MAX && unpacked_size < window)
    window = round_up_16(std::max<std::uint64_t>(unpacked_size, 4096));

  // The range coder's first byte must be zero; the decoder then reads it again as its own.
  std::uint8_t first = 0;
  auto got = read_some(source.reader(), std::span(&first, 1));
  if (!got) return std::unexpected(std::move(got).error());
  if (*got == 0) return std::unexpected(stream_ended_early("lzma"));
  if (first != 0) return lzma_header_error("range decoder first byte is not zero");

  Lzma1Options options;
  // The byte is (pb * 5 + lp) * 9 + lc: 93 gives lc 3, lp 0 and pb 2.
  options.lc = props % 9;
  options.lp = (props / 9) % 5;
  options.pb = props / 45;
  options.dictionary_size = window;
  // Left unset for an unknown size, so that the all-ones value is not taken as a length to reach.
  if (unpacked_size != UINT64_MAX) options.unpacked_size = unpacked_size;
  return open_lzma1_decoder(std::make_unique<ByteThenSource>(first, std::move(source)), options);
}

}  // namespace

IoResult<std::unique_ptr<Reader>> open_stream_decoder(StreamKind kind, DecoderSource source,
                                                      std::optional<std::size_t> input_block) {
  const std::size_t block = input_block.value_or(default_decoder_input);
  switch (kind) {
    case StreamKind::Gzip: return open_gzip_decoder(std::move(source), input_block.value_or(32768));
    case StreamKind::Bzip2:
      return open_bzip2_decoder(std::move(source), Framing::Members, input_block.value_or(bzip2_decoder_input));
    case StreamKind::Xz:
      return open_xz_decoder(std::move(source), XzOptions{.concatenated = true, .input_capacity = block});
    case StreamKind::Lzma: return open_lzma_alone_decoder(std::move(source));
    case StreamKind::Lzip: return open_lzip_decoder(std::move(source), block);
    // Passes input_block itself rather than block, since only an absent value lets the zstd
    // decoder choose the library's recommended size.
    case StreamKind::Zstd: return open_zstd_decoder(std::move(source), true, input_block);
    case StreamKind::Lz4: return open_lz4_frame_decoder(std::move(source), block);
    case StreamKind::None: break;
  }
  // Reached for None and for any value outside the enumeration.
  return io_fail(IoErrorKind::InvalidInput, "no stream compression to decode");
}

IoResult<std::size_t> read_prefix(std::span<std::uint8_t> buffer, std::unique_ptr<Reader> decoder) {
  if (!decoder) return io_fail(IoErrorKind::InvalidInput, "no decoder to read from");
  return read_full(*decoder, buffer);
}

}  // namespace brosk
