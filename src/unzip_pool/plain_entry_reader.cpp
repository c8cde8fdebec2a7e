/*
 * Reads an entry's bytes, stored or inflated, while counting them and updating a CRC-32. Both are
 * compared with the declared values only when the source reports its end, so a caller must read
 * until it gets 0 to have the entry verified.
 */
#include "unzip_pool/plain_entry_reader.hpp"

#include <vector>

#include "unzip_pool/unzip_pool.hpp"

namespace brosk {
namespace {

class PlainEntryReader final : public Reader {
 public:
  PlainEntryReader(Reader& raw, bool deflated, std::uint64_t size, std::uint32_t crc, Inflater& inflater)
      : raw_(raw), deflated_(deflated), size_(size), crc_(crc), inflater_(inflater) {
    if (deflated_) {
      inflater_.reset();
      input_.resize(unzip_copy_block);
    }
  }

  IoResult<std::size_t> read(std::span<std::uint8_t> buf) override {
    // An empty buf must return here, as its 0 could otherwise pass for the end of the data.
    if (buf.empty() || done_) return 0;
    auto n = deflated_ ? inflate_some(buf) : raw_.read(buf);
    if (!n) return n;
    if (*n > 0) {
      // count_ never exceeds size_, so the subtraction cannot wrap: with 90 of 100 bytes counted,
      // 10 more pass and 11 fail.
      if (*n > size_ - count_) return io_fail(IoErrorKind::InvalidData, "entry data is longer than declared");
      count_ += *n;
      running_ = zip_crc32(running_, buf.first(*n));
      return n;
    }
    if (count_ != size_) return io_fail(IoErrorKind::InvalidData, "entry data is shorter than declared");
    if (running_ != crc_) return io_fail(IoErrorKind::InvalidData, "CRC-32 mismatch");
    done_ = true;
    return 0;
  }

 private:
  IoResult<std::size_t> inflate_some(std::span<std::uint8_t> buf) {
    for (;;) {
      // pending_ is a view into input_, so a refill must wait until it is used up.
      if (pending_.empty() && !raw_end_) {
        auto got = raw_.read(input_);
        if (!got) return std::unexpected(std::move(got).error());
        if (*got == 0) raw_end_ = true;
        pending_ = std::span<const std::uint8_t>(input_).first(*got);
      }
      auto step = inflater_.inflate(pending_, buf);
      if (!step) return std::unexpected(std::move(step).error());
      pending_ = pending_.subspan(step->consumed);
      // Output is returned before the end mark is looked at, since a last step may bring both.
      if (step->produced > 0) return step->produced;
      if (step->finished) return 0;
      // A step that took input without giving output just loops. One that did neither, with input
      // at hand or none to come, can never advance.
      if (step->consumed == 0 && (raw_end_ || !pending_.empty()))
        return io_fail(IoErrorKind::InvalidData, "deflate data ends early");
    }
  }

  Reader& raw_;
  const bool deflated_;
  const std::uint64_t size_;
  const std::uint32_t crc_;
  Inflater& inflater_;
  std::vector<std::uint8_t> input_;
  std::span<const std::uint8_t> pending_;
  bool raw_end_ = false;
  std::uint64_t count_ = 0;
  std::uint32_t running_ = 0;
  bool done_ = false;
};

}  // namespace

std::unique_ptr<Reader> open_plain_entry(Reader& raw, bool deflated, std::uint64_t uncompressed_size,
                                         std::uint32_t crc32, Inflater& inflater) {
  return std::make_unique<PlainEntryReader>(raw, deflated, uncompressed_size, crc32, inflater);
}

}  // namespace brosk
