#include "codecs/lzma_raw.hpp"

#include <fmt/format.h>
#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.hpp"

namespace brosk {
namespace {

constexpr std::size_t kInputCapacity = 1 << 16;
// liblzma lets a branch or delta filter run only in front of LZMA or LZMA2, so a stand-alone filter
// reads its input wrapped as LZMA2 chunks stored without compression (at most 64 KiB each).
constexpr std::size_t kStoredChunk = 1 << 16;

IoError lzma_error(lzma_ret ret) {
  switch (ret) {
    case LZMA_DATA_ERROR: return IoError(IoErrorKind::InvalidData, "lzma: the compressed data are damaged");
    case LZMA_BUF_ERROR:
      return IoError(IoErrorKind::UnexpectedEof, "lzma: compressed data ended before the end of the stream");
    case LZMA_MEM_ERROR: return IoError(IoErrorKind::Other, "lzma: not enough memory");
    case LZMA_OPTIONS_ERROR: return IoError(IoErrorKind::Unsupported, "lzma: unsupported options");
    default: return IoError(IoErrorKind::Other, fmt::format("lzma: decoder error {}", static_cast<int>(ret)));
  }
}

class LzmaRawReader final : public Reader {
 public:
  // Decodes unpacked_size bytes, or with no size up to the end of the stream.
  LzmaRawReader(std::unique_ptr<Reader> source, std::optional<std::uint64_t> unpacked_size, bool stored_chunks)
      : source_(std::move(source)), left_(unpacked_size.value_or(UINT64_MAX)), sized_(unpacked_size.has_value()),
        stored_chunks_(stored_chunks), buffer_(kInputCapacity + 3) {}
  ~LzmaRawReader() override { lzma_end(&strm_); }
  LzmaRawReader(const LzmaRawReader&) = delete;
  LzmaRawReader& operator=(const LzmaRawReader&) = delete;

  IoResult<void> start(const lzma_filter* chain) {
    const lzma_ret ret = lzma_raw_decoder(&strm_, chain);
    if (ret != LZMA_OK) return std::unexpected(lzma_error(ret));
    return {};
  }

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    if (buf.empty() || left_ == 0) return 0;
    if (failure_) return std::unexpected(*failure_);
    auto n = decode(buf.first(static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_))));
    if (!n) {
      failure_ = n.error();
      return std::unexpected(std::move(n).error());
    }
    left_ -= *n;
    return *n;
  }

 private:
  // Refills the input: the source's bytes as they are, or wrapped as stored LZMA2 chunks.
  IoResult<void> refill() {
    const std::size_t offset = stored_chunks_ ? 3 : 0;
    const std::size_t room = stored_chunks_ ? kStoredChunk : kInputCapacity;
    for (;;) {
      auto n = source_->read(std::span(buffer_).subspan(offset, room));
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        return std::unexpected(std::move(n).error());
      }
      if (*n == 0) {
        source_ended_ = true;
        if (stored_chunks_ && !end_written_) {
          buffer_[0] = 0x00;  // the LZMA2 end mark
          strm_.next_in = buffer_.data();
          strm_.avail_in = 1;
          end_written_ = true;
        }
        return {};
      }
      if (stored_chunks_) {
        buffer_[0] = first_chunk_ ? 0x01 : 0x02;  // stored chunk, the first one resetting the dictionary
        first_chunk_ = false;
        buffer_[1] = static_cast<std::uint8_t>((*n - 1) >> 8);
        buffer_[2] = static_cast<std::uint8_t>(*n - 1);
      }
      strm_.next_in = buffer_.data();
      strm_.avail_in = *n + offset;
      return {};
    }
  }

  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) {
    strm_.next_out = buf.data();
    strm_.avail_out = buf.size();
    for (;;) {
      if (strm_.avail_in == 0 && !source_ended_) BROSK_TRY(refill());
      const std::size_t in_before = strm_.avail_in;
      const lzma_ret ret = lzma_code(&strm_, source_ended_ && strm_.avail_in == 0 ? LZMA_FINISH : LZMA_RUN);
      const std::size_t produced = buf.size() - strm_.avail_out;
      if (ret == LZMA_STREAM_END) {
        if (!sized_) {
          left_ = produced;  // read() subtracts it: nothing is left after this
          return produced;
        }
        if (produced < buf.size()) {
          return io_fail(IoErrorKind::InvalidData, "lzma: the stream ends before the size the archive gives");
        }
        return produced;
      }
      if (ret != LZMA_OK) {
        if (produced != 0 && ret == LZMA_BUF_ERROR) return produced;
        return std::unexpected(lzma_error(ret));
      }
      if (produced == buf.size()) return produced;
      if (produced != 0 && strm_.avail_in == 0 && source_ended_) return produced;
      if (source_ended_ && strm_.avail_in == 0 && in_before == 0 && produced == 0) {
        return std::unexpected(lzma_error(LZMA_BUF_ERROR));
      }
    }
  }

  std::unique_ptr<Reader> source_;
  lzma_stream strm_ = LZMA_STREAM_INIT;
  std::uint64_t left_;
  bool sized_;
  bool stored_chunks_;
  bool source_ended_ = false;
  bool end_written_ = false;
  bool first_chunk_ = true;
  std::vector<std::uint8_t> buffer_;
  std::optional<IoError> failure_;
};

IoError too_big(std::uint64_t dictionary, std::uint64_t limit) {
  return IoError(IoErrorKind::Unsupported, fmt::format("lzma: the dictionary of {} MiB is larger than the {} MiB allowed",
                                                       (dictionary + (1 << 20) - 1) >> 20, limit >> 20));
}

IoResult<std::unique_ptr<Reader>> make(std::unique_ptr<Reader> source, lzma_vli id,
                                       std::span<const std::uint8_t> properties, std::uint64_t unpacked_size) {
  lzma_filter chain[2] = {{id, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  const lzma_ret ret = lzma_properties_decode(&chain[0], nullptr, properties.data(), properties.size());
  if (ret != LZMA_OK) return std::unexpected(lzma_error(ret == LZMA_MEM_ERROR ? ret : LZMA_OPTIONS_ERROR));
  auto reader = std::make_unique<LzmaRawReader>(std::move(source), unpacked_size, false);
  auto started = reader->start(chain);
  std::free(chain[0].options);
  if (!started) return std::unexpected(std::move(started).error());
  return reader;
}

}  // namespace

IoResult<std::unique_ptr<Reader>> make_lzma_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                    std::uint64_t unpacked_size, std::uint64_t dictionary_limit) {
  if (properties.size() != 5) return io_fail(IoErrorKind::InvalidData, "lzma: the coder properties are damaged");
  const std::uint64_t dictionary = load_le32(properties.data() + 1);
  if (dictionary > dictionary_limit) return std::unexpected(too_big(dictionary, dictionary_limit));
  return make(std::move(source), LZMA_FILTER_LZMA1, properties, unpacked_size);
}

IoResult<std::unique_ptr<Reader>> make_lzma2_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                     std::uint64_t unpacked_size, std::uint64_t dictionary_limit) {
  if (properties.size() != 1) return io_fail(IoErrorKind::InvalidData, "lzma: the coder properties are damaged");
  if (properties[0] > 40) return io_fail(IoErrorKind::Unsupported, "lzma: unsupported options");
  const unsigned p = properties[0];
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
  stored.dict_size = LZMA_DICT_SIZE_MIN;
  lzma_filter chain[3] = {{LZMA_VLI_UNKNOWN, nullptr}, {LZMA_FILTER_LZMA2, &stored}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (filter == LzmaFilter::Delta) {
    if (properties.size() != 1) return io_fail(IoErrorKind::Unsupported, "delta: unsupported properties");
    delta.type = LZMA_DELTA_TYPE_BYTE;
    delta.dist = properties[0] + 1u;
    chain[0] = {LZMA_FILTER_DELTA, &delta};
  } else {
    static constexpr lzma_vli ids[] = {LZMA_FILTER_X86,      LZMA_FILTER_POWERPC, LZMA_FILTER_IA64, LZMA_FILTER_ARM,
                                       LZMA_FILTER_ARMTHUMB, LZMA_FILTER_ARM64,   LZMA_FILTER_SPARC};
    if (properties.size() == 4) {
      bcj.start_offset = load_le32(properties.data());
    } else if (!properties.empty()) {
      return io_fail(IoErrorKind::Unsupported, "bcj: unsupported properties");
    }
    chain[0] = {ids[static_cast<unsigned>(filter)], bcj.start_offset != 0 ? &bcj : nullptr};
  }
  auto reader = std::make_unique<LzmaRawReader>(std::move(source), std::nullopt, true);
  BROSK_TRY(reader->start(chain));
  return reader;
}

}  // namespace brosk
