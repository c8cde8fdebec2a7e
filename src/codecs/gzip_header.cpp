/*
 * Parses a gzip header that may be split at any byte. take runs through the stages, collecting
 * short fixed-size fields in held_ until they are whole and passing over the extra field, name and
 * comment without storing them. Each part is added to crc_ as it goes by, so that a header
 * checksum can be compared at the end. It stops at the header's last byte, leaving the rest of the
 * input to the caller.
 */
#include "codecs/gzip_header.hpp"

#include <algorithm>

#include "codecs/inflate.hpp"

namespace brosk {
namespace {

constexpr std::uint8_t flag_hcrc = 0x02;
constexpr std::uint8_t flag_extra = 0x04;
constexpr std::uint8_t flag_name = 0x08;
constexpr std::uint8_t flag_comment = 0x10;
constexpr std::uint8_t flags_reserved = 0xE0;

std::unexpected<IoError> bad_header(const char* detail) {
  return io_fail(IoErrorKind::InvalidData, std::string("gzip: ") + detail);
}

}  // namespace

// Relies on the order of the Stage values: a field is chosen only if its flag is set and it lies
// after the current stage. With flags 0x18 the stages are Fixed, Name, Comment, Done.
void GzipHeaderParser::next_stage() {
  held_count_ = 0;
  if (stage_ == Stage::Fixed && (flags_ & flag_extra)) stage_ = Stage::ExtraLength;
  else if ((stage_ <= Stage::Extra) && (flags_ & flag_name)) stage_ = Stage::Name;
  else if ((stage_ <= Stage::Name) && (flags_ & flag_comment)) stage_ = Stage::Comment;
  else if ((stage_ <= Stage::Comment) && (flags_ & flag_hcrc)) stage_ = Stage::HeaderCrc;
  else stage_ = Stage::Done;
}

IoResult<std::size_t> GzipHeaderParser::take(std::span<const std::uint8_t> in) {
  std::size_t used = 0;
  auto hold = [&](std::size_t want) {
    const std::size_t n = std::min(want - held_count_, in.size() - used);
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(used), n, held_ + held_count_);
    held_count_ += n;
    used += n;
    return held_count_ == want;
  };
  while (stage_ != Stage::Done && used < in.size()) {
    const std::size_t start = used;
    switch (stage_) {
      case Stage::Fixed:
        if (!hold(10)) break;
        if (held_[0] != 0x1F || held_[1] != 0x8B) return bad_header("incorrect header check");
        if (held_[2] != 8) return bad_header("unknown compression method");
        flags_ = held_[3];
        if (flags_ & flags_reserved) return bad_header("unknown header flags set");
        crc_ = zip_crc32(crc_, std::span<const std::uint8_t>(held_, 10));
        next_stage();
        continue;
      case Stage::ExtraLength:
        if (!hold(2)) break;
        extra_left_ = static_cast<std::size_t>(held_[0] | held_[1] << 8);
        stage_ = Stage::Extra;
        held_count_ = 0;
        crc_ = zip_crc32(crc_, std::span<const std::uint8_t>(held_, 2));
        // An empty extra field must be left at once: if the piece ended here, the loop would not
        // enter Extra, and a complete header would not be reported as done.
        if (extra_left_ == 0) next_stage();
        continue;
      case Stage::Extra: {
        const std::size_t n = std::min(extra_left_, in.size() - used);
        used += n;
        extra_left_ -= n;
        crc_ = zip_crc32(crc_, in.subspan(start, n));
        if (extra_left_ == 0) next_stage();
        continue;
      }
      case Stage::Name:
      case Stage::Comment: {
        const auto rest = in.subspan(used);
        const auto nul = std::find(rest.begin(), rest.end(), std::uint8_t{0});
        const bool ended = nul != rest.end();
        used += static_cast<std::size_t>(nul - rest.begin()) + (ended ? 1 : 0);
        crc_ = zip_crc32(crc_, in.subspan(start, used - start));
        if (ended) next_stage();
        continue;
      }
      case Stage::HeaderCrc:
        if (!hold(2)) break;
        // The two checksum bytes are not added to crc_ themselves; they are compared with its low
        // 16 bits, low byte first.
        if (static_cast<std::uint32_t>(held_[0] | held_[1] << 8) != (crc_ & 0xFFFF)) return bad_header("header crc mismatch");
        stage_ = Stage::Done;
        continue;
      case Stage::Done: break;
    }
    break;  // the piece ran out in the middle of a field
  }
  return used;
}

}  // namespace brosk
