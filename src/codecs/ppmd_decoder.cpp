/*
 * Turns a PPMd-coded source into a Reader of plain bytes, for the 7z and the ZIP framing.
 * ReaderFeed passes the source's bytes to a range decoder, and PpmdReader::read starts the stream
 * on the first call that needs data, caps each request at the bytes still due and keeps the first
 * failure. The two derived readers supply start and decode, which drive a model with that range
 * decoder. A dry feed yields zeros instead of stopping, so short_of_bytes() has to be tested
 * before header bytes or a decoded symbol are used.
 */
#include "codecs/ppmd_decoder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "codecs/ppmd_h.hpp"
#include "codecs/ppmd_i.hpp"
#include "codecs/ppmd_range.hpp"
#include "core/bytes.hpp"

namespace brosk {
namespace {

constexpr std::size_t feed_capacity = 1 << 16;

// The compressed bytes, drawn from the source in chunks. A failure of the source or its early end is
// remembered and shows as "short"; the range decoder then gets zeros until its owner stops.
class ReaderFeed final : public ppmd::ByteFeed {
 public:
  explicit ReaderFeed(std::unique_ptr<Reader> source) : source_(std::move(source)), buffer_(feed_capacity) {}
  bool short_of_bytes() const { return short_; }
  IoError failure() const {
    if (error_) return *error_;
    return IoError(IoErrorKind::UnexpectedEof, "ppmd: compressed data ended before the end of the stream");
  }

 protected:
  // The chunk's first byte is the return value, so the window starts at the second; a one-byte
  // read leaves the window empty. Once short_ is set, the source is not read again.
  std::uint8_t refill() override {
    if (short_) return 0;
    for (;;) {
      auto n = source_->read(buffer_);
      if (!n) {
        if (n.error().kind() == IoErrorKind::Interrupted) continue;
        // An error is stored here because this signature can return nothing but a byte; failure()
        // hands it out later, and without one reports an early end.
        error_ = std::move(n).error();
        short_ = true;
        return 0;
      }
      if (*n == 0) {
        short_ = true;
        return 0;
      }
      set_window(buffer_.data() + 1, buffer_.data() + *n);
      return buffer_[0];
    }
  }

 private:
  std::unique_ptr<Reader> source_;
  std::vector<std::uint8_t> buffer_;
  std::optional<IoError> error_;
  bool short_ = false;
};

IoError ppmd_damaged() { return IoError(IoErrorKind::InvalidData, "ppmd: the compressed data are damaged"); }
IoError ppmd_early_end() {
  return IoError(IoErrorKind::InvalidData, "ppmd: the data end before the size the archive gives");
}

// The need is rounded up and the limit down, so the two figures differ whenever the need exceeds
// the limit: 2 MiB plus one byte against 2 MiB reads as 3 against 2.
IoError over_limit(std::uint64_t needed, std::uint64_t limit) {
  return IoError(IoErrorKind::Unsupported,
                 fmt::format("ppmd: the model needs {} MiB of memory, more than the {} MiB allowed",
                             (needed + (1 << 20) - 1) >> 20, limit >> 20));
}

// The read frame both decoders share: decode up to the declared size, a failure sticks.
class PpmdReader : public Reader {
 public:
  PpmdReader(std::unique_ptr<Reader> source, std::uint64_t unpacked_size)
      : feed_(std::move(source)), left_(unpacked_size) {}

  // The order of the tests matters: a stored failure is repeated before the end is considered, and
  // a declared size of 0 returns before start() touches the source. If decode fails part way, the
  // bytes already put into buf are not reported and left_ keeps its value.
  IoResult<std::size_t> read(std::span<std::uint8_t> buf) final {
    if (buf.empty()) return 0;
    if (failure_) return std::unexpected(*failure_);
    if (left_ == 0) return 0;
    if (!started_) {
      started_ = true;
      if (auto ok = start(); !ok) return fail(std::move(ok).error());
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_));
    auto n = decode(buf.first(want));
    if (!n) return fail(std::move(n).error());
    left_ -= *n;
    return *n;
  }

 protected:
  // Reads the stream's header and starts the range decoder.
  virtual IoResult<void> start() = 0;
  // Decodes exactly buf.size() bytes, or fails.
  virtual IoResult<std::size_t> decode(std::span<std::uint8_t> buf) = 0;

  // The error for a symbol the model refused, or for the feed running short.
  IoError symbol_error(int symbol) const {
    // The feed is asked first because symbols decoded from its filler zeros say nothing about the
    // data; the source's own error has to win over a damage report.
    if (feed_.short_of_bytes()) return feed_.failure();
    return symbol == ppmd::PpmdH::end_mark ? ppmd_early_end() : ppmd_damaged();
  }

  ReaderFeed feed_;

 private:
  std::unexpected<IoError> fail(IoError error) {
    failure_ = error;
    return std::unexpected(std::move(error));
  }

  std::uint64_t left_;
  bool started_ = false;
  std::optional<IoError> failure_;
};

class SevenZipPpmdReader final : public PpmdReader {
 public:
  // feed_ lives in the base class, so it is constructed before rc_ receives it and destroyed after
  // rc_.
  SevenZipPpmdReader(std::unique_ptr<Reader> source, std::uint64_t unpacked_size, unsigned order,
                     std::unique_ptr<ppmd::PpmdH> model)
      : PpmdReader(std::move(source), unpacked_size), rc_(feed_), model_(std::move(model)), order_(order) {}

 protected:
  IoResult<void> start() override {
    const bool ok = rc_.init();
    // A short feed is reported ahead of the init() result, which may have been computed from
    // filler zeros.
    if (feed_.short_of_bytes()) return std::unexpected(feed_.failure());
    if (!ok) return std::unexpected(ppmd_damaged());
    model_->restart(order_);
    return {};
  }

  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    ppmd::PpmdH& model = *model_;
    for (std::uint8_t& out : buf) {
      const int symbol = model.decode_symbol(rc_);
      // Testing the feed after each symbol keeps a byte that was decoded with the help of filler
      // zeros from being delivered.
      if (symbol < 0 || feed_.short_of_bytes()) return std::unexpected(symbol_error(symbol));
      out = static_cast<std::uint8_t>(symbol);
    }
    return buf.size();
  }

 private:
  ppmd::SevenZipRangeDecoder rc_;
  std::unique_ptr<ppmd::PpmdH> model_;
  unsigned order_;
};

class ZipPpmdReader final : public PpmdReader {
 public:
  ZipPpmdReader(std::unique_ptr<Reader> source, std::uint64_t unpacked_size, std::uint64_t memory_limit)
      : PpmdReader(std::move(source), unpacked_size), rc_(feed_), memory_limit_(memory_limit) {}

 protected:
  IoResult<void> start() override {
    // The two reads are separate statements so that the low byte is certainly taken first.
    const unsigned low = feed_.next();
    const unsigned high = feed_.next();
    if (feed_.short_of_bytes()) return std::unexpected(feed_.failure());
    // Example: bytes 0xF7, 0x01 give props 0x01F7, so order 7 + 1 = 8, memory 31 + 1 = 32 MiB and
    // restore method 0. The largest size, 256 MiB, still fits 32 bits.
    const unsigned props = low | (high << 8);
    const unsigned order = (props & 0x0F) + 1;
    const std::uint32_t memory = (((props >> 4) & 0xFF) + 1) << 20;
    const unsigned restore = props >> 12;
    // Four bits cap the order at 16, which leaves just the lower bound to test.
    if (order < ppmd::PpmdI::min_order)
      return io_fail(IoErrorKind::Unsupported, fmt::format("ppmd: unsupported model order {}", order));
    if (restore == 2)
      return io_fail(IoErrorKind::Unsupported, "ppmd: the freeze restore method is not supported");
    if (restore > 2)
      return io_fail(IoErrorKind::Unsupported, fmt::format("ppmd: unknown restore method {}", restore));
    if (memory > memory_limit_) return std::unexpected(over_limit(memory, memory_limit_));
    auto model = ppmd::PpmdI::create(memory);
    if (!model) return std::unexpected(std::move(model).error());
    model_ = std::move(*model);

    // The range decoder's bytes follow the two property bytes in the same feed, so init() has to
    // come after them.
    const bool ok = rc_.init();
    if (feed_.short_of_bytes()) return std::unexpected(feed_.failure());
    if (!ok) return std::unexpected(ppmd_damaged());
    model_->restart(order, restore == 0 ? ppmd::PpmdI::Restore::Restart : ppmd::PpmdI::Restore::CutOff);
    return {};
  }

  IoResult<std::size_t> decode(std::span<std::uint8_t> buf) override {
    ppmd::PpmdI& model = *model_;
    for (std::uint8_t& out : buf) {
      const int symbol = model.decode_symbol(rc_);
      if (symbol < 0 || feed_.short_of_bytes() || rc_.broken()) {
        // A broken range decoder can still have yielded a non-negative symbol, so it gets its own
        // damage report, unless the feed ran short, which symbol_error() then reports.
        if (rc_.broken() && !feed_.short_of_bytes()) return std::unexpected(ppmd_damaged());
        return std::unexpected(symbol_error(symbol));
      }
      out = static_cast<std::uint8_t>(symbol);
    }
    return buf.size();
  }

 private:
  ppmd::CarrylessRangeDecoder rc_;
  std::unique_ptr<ppmd::PpmdI> model_;
  std::uint64_t memory_limit_;
};

}  // namespace

IoResult<std::unique_ptr<Reader>> make_ppmd7z_decoder(std::unique_ptr<Reader> source,
                                                       std::span<const std::uint8_t> properties,
                                                       std::uint64_t unpacked_size, std::uint64_t memory_limit) {
  if (properties.size() != 5) return io_fail(IoErrorKind::InvalidData, "ppmd: the coder properties are damaged");
  const unsigned order = properties[0];
  const std::uint32_t memory = load_le32(properties.data() + 1);
  if (order < ppmd::PpmdH::min_order || order > ppmd::PpmdH::max_order)
    return io_fail(IoErrorKind::Unsupported, fmt::format("ppmd: unsupported model order {}", order));
  if (memory < ppmd::PpmdH::min_memory || memory > ppmd::PpmdH::max_memory)
    return io_fail(IoErrorKind::Unsupported, fmt::format("ppmd: unsupported model size of {} bytes", memory));
  if (memory > memory_limit) return std::unexpected(over_limit(memory, memory_limit));
  // Both the format's bounds and the caller's limit are checked before this allocation, so a
  // forged size cannot trigger it.
  auto model = ppmd::PpmdH::create(memory);
  if (!model) return std::unexpected(std::move(model).error());
  return std::make_unique<SevenZipPpmdReader>(std::move(source), unpacked_size, order, std::move(*model));
}

std::unique_ptr<Reader> make_zip_ppmd_decoder(std::unique_ptr<Reader> source, std::uint64_t unpacked_size,
                                              std::uint64_t memory_limit) {
  return std::make_unique<ZipPpmdReader>(std::move(source), unpacked_size, memory_limit);
}

}  // namespace brosk
