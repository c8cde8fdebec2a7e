/*
 * Reads one header from a stream and checks it before its fields are used. Sizes are bounded
 * first, then the checksum of the basic header and of each extended header is compared, and only
 * then are fields picked out at fixed offsets. On success the stream stands just past the zero
 * size that ends the extended headers, where an entry's data begin.
 */
#include "formats/arj/arj_header.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include <zlib.h>

#include "core/bytes.hpp"

namespace brosk::arj {

namespace {

// The fixed part every local and main header has before its names.
constexpr std::size_t fixed_fields = 30;

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

std::unexpected<IoError> damaged(const char* text) { return io_fail(IoErrorKind::InvalidData, text); }

}  // namespace

IoResult<std::optional<ArjHeader>> read_header(Reader& in) {
  std::array<std::uint8_t, 4> start{};
  BROSK_TRY(read_exact(in, start));
  if (start[0] != 0x60 || start[1] != 0xEA) return damaged("Invalid header signature");
  const std::uint32_t size = load_le16(start.data() + 2);
  // The end marker stops here: no checksum or extended header is read after it.
  if (size == 0) return std::optional<ArjHeader>{};
  if (size > max_basic_header) return damaged("Header size is too big");

  // The four extra bytes hold the stored CRC-32, which is not part of the bytes it covers.
  std::vector<std::uint8_t> basic(size + 4);
  BROSK_TRY(read_exact(in, basic));
  if (crc_of(std::span(basic).first(size)) != load_le32(basic.data() + size)) return damaged("Header checksum is invalid");
  // Extended headers carry nothing this reader uses, but their checksums are verified.
  for (;;) {
    std::array<std::uint8_t, 2> ext_size{};
    BROSK_TRY(read_exact(in, ext_size));
    const std::uint32_t n = load_le16(ext_size.data());
    if (n == 0) break;
    // The size is a two-byte value, so this buffer stays within 65,535 + 4 bytes.
    std::vector<std::uint8_t> ext(n + 4);
    BROSK_TRY(read_exact(in, ext));
    if (crc_of(std::span(ext).first(n)) != load_le32(ext.data() + n)) return damaged("Extended header checksum is invalid");
  }

  const std::uint32_t first_size = basic[0];
  // The lower bound keeps the fixed offsets below inside the buffer, the upper one keeps the
  // name's start from passing its end.
  if (first_size < fixed_fields || first_size > size) return damaged("Header is damaged");
  ArjHeader h;
  h.host_os = basic[3];
  h.flags = basic[4];
  h.method = basic[5];
  h.file_type = basic[6];
  h.modified = load_le32(basic.data() + 8);
  h.packed_size = load_le32(basic.data() + 12);
  h.unpacked_size = load_le32(basic.data() + 16);
  h.crc32 = load_le32(basic.data() + 20);
  const auto name_begin = basic.begin() + first_size;
  const auto names_end = basic.begin() + size;
  // Without a zero byte the name runs to the end of the basic header, short of the checksum; when
  // first_size equals size it is empty.
  h.name.assign(name_begin, std::find(name_begin, names_end, std::uint8_t{0}));
  return h;
}

}  // namespace brosk::arj
