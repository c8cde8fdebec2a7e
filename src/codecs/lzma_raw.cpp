/*
 * Builds readers for raw LZMA, LZMA2 and stand-alone filters by starting a liblzma filter chain
 * and putting a StepReader over it. The two LZMA entry points check the property length and the
 * dictionary size first, then share make(), which lets liblzma parse the properties. The filter
 * entry point fills in its chain by hand and rewraps its source as stored LZMA2 chunks. Both
 * routes meet in raw_chain(), so a chain liblzma refuses fails at creation and not at the first
 * read.
 */
#include "codecs/lzma_raw.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "codecs/library_decoders.hpp"
#include "codecs/step_reader.hpp"
#include "core/bytes.hpp"

namespace brosk {
namespace {

// liblzma lets a branch or delta filter run only in front of LZMA or LZMA2, so a stand-alone filter
// reads its input wrapped as LZMA2 chunks stored without compression (at most 64 KiB each).
constexpr std::size_t stored_chunk = 1 << 16;

// The source's bytes as LZMA2 chunks stored without compression, then the LZMA2 end mark.
class StoredLzma2Chunks final : public Reader {
 public:
  // The three extra bytes hold the chunk header directly in front of the data, so both go out as
  // one run.
  explicit StoredLzma2Chunks(std::unique_ptr<Reader> source) : source_(std::move(source)), chunk_(stored_chunk + 3) {}

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty()) return 0;
    if (pos_ == end_) {
      if (ended_) return 0;
      // On an error pos_ and end_ stay equal, so a later read() asks the source again.
      auto n = read_some(*source_, std::span(chunk_).subspan(3, stored_chunk));
      if (!n) return std::unexpected(std::move(n).error());
      pos_ = 0;
      if (*n == 0) {
        chunk_[0] = 0x00;  // the LZMA2 end mark
        // The end mark is handed out like a chunk of one byte; after it, ended_ makes read()
        // return 0.
        end_ = 1;
        ended_ = true;
      } else {
        chunk_[0] = first_ ? 0x01 : 0x02;  // stored chunk, the first one resetting the dictionary
        first_ = false;
        // The size is stored minus one, high byte first: 65536 bytes give FF FF and a single byte
        // gives 00 00.
        chunk_[1] = static_cast<std::uint8_t>((*n - 1) >> 8);
        chunk_[2] = static_cast<std::uint8_t>(*n - 1);
        end_ = *n + 3;
      }
    }
    const std::size_t take = std::min(buf.size(), end_ - pos_);
    std::copy_n(chunk_.data() + pos_, take, buf.data());
    pos_ += take;
    return take;
  }

 private:
  std::unique_ptr<Reader> source_;
  std::vector<std::uint8_t> chunk_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool first_ = true;
  bool ended_ = false;
};

// The dictionary is rounded up to whole MiB, so one byte above a 64 MiB limit is reported as 65
// against 64.
IoError too_big(std::uint64_t dictionary, std::uint64_t limit) {
  return IoError(IoErrorKind::Unsupported, fmt::format("lzma: the dictionary of {} MiB is larger than the {} MiB allowed",
                                                       (dictionary + (1 << 20) - 1) >> 20, limit >> 20));
}

// A raw liblzma chain over the source; with an unpacked size the reader stops there.
IoResult<std::unique_ptr<Reader>> raw_chain(DecoderSource source, const lzma_filter* chain,
                                            std::optional<std::uint64_t> unpacked_size) {
  // The result is also kept here because the step decoder itself would report it only from its
  // first decode().
  lzma_ret setup = LZMA_OK;
  auto step = make_lzma_step("lzma", [&](lzma_stream& stream) {
    setup = lzma_raw_decoder(&stream, chain);
    return setup;
  });
  if (setup != LZMA_OK) return std::unexpected(lzma_error("lzma", setup));
  return std::unique_ptr<Reader>(std::make_unique<StepReader>(
      std::move(source), std::move(step), StepReaderOptions{.name = "lzma", .output_size = unpacked_size}));
}

IoResult<std::unique_ptr<Reader>> make(std::unique_ptr<Reader> source, lzma_vli id,
                                       std::span<const std::uint8_t> properties, std::uint64_t unpacked_size) {
  // LZMA_VLI_UNKNOWN ends the chain.
  lzma_filter chain[2] = {{id, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_ret ret = lzma_properties_decode(&chain[0], nullptr, properties.data(), properties.size());
  // Apart from a lack of memory, a failure here is reported as Unsupported.
  if (ret != LZMA_OK) return std::unexpected(lzma_error("lzma", ret == LZMA_MEM_ERROR ? ret : LZMA_OPTIONS_ERROR));
  auto reader = raw_chain(std::move(source), chain, unpacked_size);
  // liblzma allocated the options with malloc, as no allocator was passed, and does not need them
  // once the decoder is set up; they are freed whether or not raw_chain() succeeded.
  std::free(chain[0].options);
  return reader;
}

}  // namespace

IoResult<std::unique_ptr<Reader>> make_lzma_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                    std::uint64_t unpacked_size, std::uint64_t dictionary_limit) {
  if (properties.size() != 5) return io_fail(IoErrorKind::InvalidData, "lzma: the coder properties are damaged");
  const std::uint64_t dictionary = load_le32(properties.data() + 1);
  // Tested before liblzma is set up, so the limit applies before a dictionary is allocated.
  if (dictionary > dictionary_limit) return std::unexpected(too_big(dictionary, dictionary_limit));
  return make(std::move(source), LZMA_FILTER_LZMA1, properties, unpacked_size);
}

IoResult<std::unique_ptr<Reader>> make_lzma2_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                     std::uint64_t unpacked_size, std::uint64_t dictionary_limit) {
  if (properties.size() != 1) return io_fail(IoErrorKind::InvalidData, "lzma: the coder properties are damaged");
  if (properties[0] > 40) return io_fail(IoErrorKind::Unsupported, "lzma: unsupported options");
  const unsigned p = properties[0];
  // Even values give a power of two and odd ones half as much again: 24 is 2 << 23, 16 MiB, and 25
  // is 3 << 23, 24 MiB. For 40 the formula would give 4 GiB, one more than 32 bits hold.
  const std::uint64_t dictionary = p == 40 ? 0xFFFFFFFFu : (std::uint64_t{2} | (p & 1)) << (p / 2 + 11);
  if (dictionary > dictionary_limit) return std::unexpected(too_big(dictionary, dictionary_limit));
  return make(std::move(source), LZMA_FILTER_LZMA2, properties, unpacked_size);
}

IoResult<std::unique_ptr<Reader>> make_lzma_filter_decoder(std::unique_ptr<Reader> source, LzmaFilter filter,
                                                           std::span<const std::uint8_t> properties) {
  lzma_options_bcj bcj{};
  lzma_options_delta delta{};
  lzma_options_lzma stored{};
  lzma_lzma_preset(&stored, 0);
  // Stored chunks hold no copies that refer back, so the smallest dictionary will do.
  stored.dict_size = LZMA_DICT_SIZE_MIN;
  // The first slot is filled in below; LZMA2 has to come last in the chain.
  lzma_filter chain[3] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_FILTER_LZMA2, &stored}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (filter == LzmaFilter::Delta) {
    if (properties.size() != 1) return io_fail(IoErrorKind::Unsupported, "delta: unsupported properties");
    delta.type = LZMA_DELTA_TYPE_BYTE;
    // The byte holds the distance minus one, so 0 to 255 mean 1 to 256.
    delta.dist = properties[0] + 1u;
    chain[0] = {LZMA_FILTER_DELTA, &delta};
  } else {
    // Indexed by LzmaFilter, so the order must match the enumerators before Delta.
    static constexpr lzma_vli ids[] = {LZMA_FILTER_X86,      LZMA_FILTER_POWERPC, LZMA_FILTER_IA64, LZMA_FILTER_ARM,
                                       LZMA_FILTER_ARMTHUMB, LZMA_FILTER_ARM64,   LZMA_FILTER_SPARC};
    if (properties.size() == 4) {
      bcj.start_offset = load_le32(properties.data());
    } else if (!properties.empty()) {
      return io_fail(IoErrorKind::Unsupported, "bcj: unsupported properties");
    }
    // Null options stand for a start offset of 0.
    chain[0] = {ids[static_cast<unsigned>(filter)], bcj.start_offset != 0 ? &bcj : nullptr};
  }
  // No output size is known here; the end mark added by StoredLzma2Chunks ends the stream.
  return raw_chain(std::make_unique<StoredLzma2Chunks>(std::move(source)), chain, std::nullopt);
}

}  // namespace brosk
