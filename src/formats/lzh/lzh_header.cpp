#include "formats/lzh/lzh_header.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "core/bytes.hpp"
#include "formats/lzh/crc16.hpp"

namespace brosk::lzh {

namespace {

constexpr std::size_t common_prefix = 22;  // every level has its level byte at 20
constexpr std::size_t level0_min = 22;     // bytes counted by the size byte, for an empty name
constexpr std::size_t level1_min = 25;
constexpr std::size_t level2_min = 26;
constexpr std::size_t level3_fixed = 32;
constexpr std::size_t level3_max = 1 << 20;
constexpr std::uint8_t os_unix = 'U';
constexpr std::uint8_t os_os9_68k = 'K';

// Extended header types this reader uses.
constexpr std::uint8_t ext_common = 0x00;
constexpr std::uint8_t ext_filename = 0x01;
constexpr std::uint8_t ext_path = 0x02;
constexpr std::uint8_t ext_windows_times = 0x41;
constexpr std::uint8_t ext_unix_mode = 0x50;
constexpr std::uint8_t ext_unix_time = 0x54;

std::unexpected<IoError> bad(const std::string& detail) { return std::unexpected(header_error(detail)); }

// What the extended headers and the level-specific fields add, before the path is put together.
struct Collected {
  std::string filename;
  bool has_filename = false;
  std::string folder;
  std::optional<std::size_t> common_crc_at;  // offset of the common CRC in the raw header bytes
  std::uint16_t common_crc = 0;
  Stamp extension_stamp;
};

// One extended header: its type and its data, which starts at `at` in raw.
void take_extension(std::uint8_t type, std::span<const std::uint8_t> data, std::size_t at, Collected& c,
                    LzhHeader& h) {
  switch (type) {
    case ext_common:
      if (data.size() >= 2) {
        c.common_crc = load_le16(data.data());
        c.common_crc_at = at;
      }
      break;
    case ext_filename:
      c.filename.assign(data.begin(), data.end());
      c.has_filename = true;
      break;
    case ext_path: {
      std::string folder(data.begin(), data.end());
      std::replace(folder.begin(), folder.end(), '\xFF', '/');
      // Some writers leave out the separator after the last folder.
      if (!folder.empty() && folder.back() != '/') folder += '/';
      c.folder = std::move(folder);
      break;
    }
    case ext_windows_times:
      if (data.size() >= 16) c.extension_stamp = WindowsStamp{load_le64(data.data() + 8)};
      break;
    case ext_unix_mode:
      if (data.size() >= 2) h.unix_mode = load_le16(data.data());
      break;
    case ext_unix_time:
      if (data.size() >= 4 && !std::holds_alternative<WindowsStamp>(c.extension_stamp))
        c.extension_stamp = UnixStamp{load_le32(data.data())};
      break;
    default:
      break;
  }
}

// The chain of extended headers inside raw from `at`, each a length (field_size bytes, counting the
// whole extended header), a type and data. A length of 0 ends it.
IoResult<void> take_extensions_in(std::vector<std::uint8_t>& raw, std::size_t at, std::size_t field_size, Collected& c,
                                  LzhHeader& h) {
  while (at + field_size <= raw.size()) {
    const std::uint64_t len = field_size == 4 ? load_le32(raw.data() + at) : load_le16(raw.data() + at);
    if (len == 0) return {};
    if (len < field_size + 1 || len > raw.size() - at) return bad("invalid extended header");
    const std::size_t data_at = at + field_size + 1;
    take_extension(raw[at + field_size], std::span(raw).subspan(data_at, at + len - data_at), data_at, c, h);
    at += static_cast<std::size_t>(len);
  }
  return {};
}

IoResult<void> read_rest(Reader& in, std::vector<std::uint8_t>& raw, std::size_t total) {
  const std::size_t have = raw.size();
  raw.resize(total);
  return read_exact(in, std::span(raw).subspan(have));
}

// Levels 0 and 1: a size byte and a checksum byte, the DOS time, a name field; level 1 then reads a
// chain of extended headers that follow, whose sizes the packed size includes.
IoResult<void> read_level01(Reader& in, std::vector<std::uint8_t>& raw, LzhHeader& h, Collected& c) {
  const std::size_t size = raw[0];
  if (size < (h.level == 0 ? level0_min : level1_min)) return bad("invalid header size");
  BROSK_TRY(read_rest(in, raw, size + 2));
  unsigned sum = 0;
  for (std::size_t i = 2; i < raw.size(); ++i) sum += raw[i];
  if ((sum & 0xFF) != raw[1]) return bad("header checksum mismatch");
  const std::size_t name_len = raw[21];
  if ((h.level == 0 ? level0_min : level1_min) + name_len > size) return bad("invalid file name length");
  h.modified = DosStamp{load_le16(raw.data() + 17), load_le16(raw.data() + 15)};
  c.filename.assign(raw.begin() + 22, raw.begin() + 22 + static_cast<std::ptrdiff_t>(name_len));
  // Amiga writers put a comment after a zero byte; some writers separate folders with 0xFF.
  c.filename.resize(std::min(c.filename.size(), c.filename.find('\0')));
  std::replace(c.filename.begin(), c.filename.end(), '\xFF', '/');
  h.crc = load_le16(raw.data() + 22 + name_len);
  if (h.level == 0) {
    // An extended area after the CRC: the Unix one holds the time and mode.
    const std::size_t area = 24 + name_len;
    const std::size_t area_len = raw.size() - area;
    if (area_len >= 12 && (raw[area] == os_unix || raw[area] == os_os9_68k) && raw[area + 1] == 0) {
      h.os = raw[area];
      c.extension_stamp = UnixStamp{load_le32(raw.data() + area + 2)};
      h.unix_mode = load_le16(raw.data() + raw.size() - 6);
    }
    return {};
  }
  h.os = raw[24 + name_len];
  std::size_t next = load_le16(raw.data() + raw.size() - 2);
  while (next != 0) {
    if (next < 3) return bad("invalid extended header");
    if (h.packed_size < next) return bad("invalid extended header");
    h.packed_size -= next;
    const std::size_t at = raw.size();
    BROSK_TRY(read_rest(in, raw, at + next));
    take_extension(raw[at], std::span(raw).subspan(at + 1, next - 3), at + 1, c, h);
    next = load_le16(raw.data() + raw.size() - 2);
  }
  return {};
}

IoResult<void> read_level2(Reader& in, std::vector<std::uint8_t>& raw, LzhHeader& h, Collected& c) {
  const std::size_t size = load_le16(raw.data());
  if (size < level2_min) return bad("invalid header size");
  BROSK_TRY(read_rest(in, raw, size));
  h.os = raw[23];
  // OS-9/68k writers count the size without its own two bytes.
  if (h.os == os_os9_68k) BROSK_TRY(read_rest(in, raw, size + 2));
  h.modified = UnixStamp{load_le32(raw.data() + 15)};
  h.crc = load_le16(raw.data() + 21);
  return take_extensions_in(raw, 24, 2, c, h);
}

IoResult<void> read_level3(Reader& in, std::vector<std::uint8_t>& raw, LzhHeader& h, Collected& c) {
  if (load_le16(raw.data()) != 4) return bad("invalid header size");
  BROSK_TRY(read_rest(in, raw, level3_fixed));
  const std::size_t size = load_le32(raw.data() + 24);
  if (size < level3_fixed || size > level3_max) return bad("invalid header size");
  BROSK_TRY(read_rest(in, raw, size));
  h.os = raw[23];
  h.modified = UnixStamp{load_le32(raw.data() + 15)};
  h.crc = load_le16(raw.data() + 21);
  return take_extensions_in(raw, 28, 4, c, h);
}

}  // namespace

IoError header_error(const std::string& detail) {
  return IoError(IoErrorKind::InvalidData, fmt::format("while parsing LHA header: {}", detail));
}

IoResult<std::optional<LzhHeader>> read_lzh_header(Reader& in) {
  std::vector<std::uint8_t> raw(1);
  auto first = read_full(in, raw);
  if (!first) return std::unexpected(std::move(first).error());
  if (*first == 0 || raw[0] == 0) return std::optional<LzhHeader>{};
  BROSK_TRY(read_rest(in, raw, common_prefix));

  LzhHeader h;
  std::copy_n(raw.begin() + 2, 5, h.method.begin());
  h.packed_size = load_le32(raw.data() + 7);
  h.unpacked_size = load_le32(raw.data() + 11);
  h.level = raw[20];
  Collected c;
  switch (h.level) {
    case 0:
    case 1: BROSK_TRY(read_level01(in, raw, h, c)); break;
    case 2: BROSK_TRY(read_level2(in, raw, h, c)); break;
    case 3: BROSK_TRY(read_level3(in, raw, h, c)); break;
    default: return bad(fmt::format("unknown header level {}", h.level));
  }
  if (c.common_crc_at) {
    // The CRC covers the whole header with its own field as zeros.
    raw[*c.common_crc_at] = raw[*c.common_crc_at + 1] = 0;
    if (crc16(0, raw) != c.common_crc) return bad("header CRC mismatch");
  }
  if (!std::holds_alternative<std::monostate>(c.extension_stamp)) h.modified = c.extension_stamp;
  // A Unix time of 0 is what writers store when they have none.
  if (const auto* unix_time = std::get_if<UnixStamp>(&h.modified); unix_time && unix_time->seconds == 0)
    h.modified = std::monostate{};
  h.path = c.folder + c.filename;
  return h;
}

}  // namespace brosk::lzh
