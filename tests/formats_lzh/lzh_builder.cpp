/*
 * Turns a fixture entry into the bytes of an LZH header followed by its data, and joins such
 * entries into an archive. lzh_entry first collects the extensions, then takes one path for levels
 * 0 and 1 and another for 2 and 3, because sizes, checks and the place of the extensions differ.
 * Sizes and checksums are written as placeholders and filled in once the bytes they cover are
 * final, so the order of those steps matters.
 */
#include "formats_lzh/lzh_builder.hpp"

#include <algorithm>

#include "core/bytes.hpp"

namespace brosk::test {

// Works bit by bit, lowest bit first, from a start value of 0. The single byte 0x01 gives 0xC0C1.
// It shares no code with lzh::crc16, so the tests can use it as a reference.
std::uint16_t lzh_crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

std::uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second) {
  // 2021-06-01 gives 41 << 9 | 6 << 5 | 1 = 0x52C1, and 12:00:00 gives 0x6000, so the stamp is
  // 0x52C16000. Seconds are kept in steps of two, and an odd one is rounded down.
  const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | month << 5 | day);
  const std::uint32_t time = static_cast<std::uint32_t>(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

namespace {

std::string_view as_text(const std::vector<std::uint8_t>& b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

}  // namespace

std::vector<std::uint8_t> lzh_entry(const LzhFixtureEntry& e) {
  // Only the packed size and the bytes written come from `packed`; the unpacked size and the
  // CRC-16 still describe `data`.
  const std::string& packed = e.packed ? *e.packed : e.data;
  const std::uint16_t crc = e.crc.value_or(lzh_crc16(e.data));
  std::vector<LzhExtension> exts;
  // The two zero bytes hold the place of the header CRC, which is computed while they are still
  // zero.
  if (e.level >= 2 && e.common_crc) exts.push_back({0x00, {0, 0}});
  if (e.level >= 2) exts.push_back({0x01, {e.name.begin(), e.name.end()}});
  if (e.folder) {
    std::vector<std::uint8_t> f(e.folder->begin(), e.folder->end());
    std::replace(f.begin(), f.end(), std::uint8_t{'/'}, std::uint8_t{0xFF});
    exts.push_back({0x02, f});
  }
  exts.insert(exts.end(), e.extensions.begin(), e.extensions.end());

  std::vector<std::uint8_t> h;
  if (e.level <= 1) {
    h = {0, 0};
    h.insert(h.end(), e.method.begin(), e.method.end());
    std::size_t ext_total = 0;
    for (const auto& x : exts) ext_total += x.data.size() + 3;
    // Level 1 counts its extensions in the packed size. One data byte and a 4-byte extension give
    // 1 + 4 + 3 = 8, the 3 being the type byte and the 2-byte size of the next extension.
    append_le(h, packed.size() + (e.level == 1 ? ext_total : 0), 4);
    append_le(h, e.data.size(), 4);
    append_le(h, e.time, 4);
    h.push_back(e.level == 1 ? 0x20 : 0x00);
    h.push_back(static_cast<std::uint8_t>(e.level));
    h.push_back(static_cast<std::uint8_t>(e.name.size()));
    h.insert(h.end(), e.name.begin(), e.name.end());
    append_le(h, crc, 2);
    if (e.level == 1) {
      h.push_back(e.os);
      append_le(h, exts.empty() ? 0 : exts[0].data.size() + 3, 2);
    }
    // The size leaves out the first two bytes. Size and sum are taken before the level 1
    // extensions are appended, as neither covers them.
    h[0] = static_cast<std::uint8_t>(h.size() - 2);
    unsigned sum = 0;
    for (std::size_t i = 2; i < h.size(); ++i) sum += h[i];
    h[1] = static_cast<std::uint8_t>(sum);
    // At level 0 nothing is appended, so a folder or extension set on such an entry is dropped.
    for (std::size_t i = 0; e.level == 1 && i < exts.size(); ++i) {
      h.push_back(exts[i].type);
      h.insert(h.end(), exts[i].data.begin(), exts[i].data.end());
      append_le(h, i + 1 < exts.size() ? exts[i + 1].data.size() + 3 : 0, 2);
    }
  } else {
    const std::size_t field = e.level == 2 ? 2 : 4;
    h = e.level == 2 ? std::vector<std::uint8_t>{0, 0} : std::vector<std::uint8_t>{4, 0};
    h.insert(h.end(), e.method.begin(), e.method.end());
    append_le(h, packed.size(), 4);
    append_le(h, e.data.size(), 4);
    append_le(h, e.time, 4);
    h.push_back(0x20);
    h.push_back(static_cast<std::uint8_t>(e.level));
    append_le(h, crc, 2);
    h.push_back(e.os);
    const std::size_t size_at = h.size();
    if (e.level == 3) append_le(h, 0, 4);  // the header size, set below
    std::size_t common_at = 0;
    for (const auto& x : exts) {
      // The size counts its own field and the type byte: the 2-byte common extension gives 5 at
      // level 2 and 7 at level 3.
      append_le(h, x.data.size() + field + 1, field);
      h.push_back(x.type);
      if (x.type == 0x00) common_at = h.size();
      h.insert(h.end(), x.data.begin(), x.data.end());
    }
    append_le(h, 0, field);
    if (e.level == 2) {
      store_le16(h.data(), static_cast<std::uint16_t>(h.size()));
    } else {
      store_le32(h.data() + size_at, static_cast<std::uint32_t>(h.size()));
    }
    // This must come last, since the CRC covers the whole header, including the total size just
    // stored.
    if (e.common_crc) store_le16(h.data() + common_at, lzh_crc16(as_text(h)));
  }
  h.insert(h.end(), packed.begin(), packed.end());
  return h;
}

std::vector<std::uint8_t> build_lzh(const std::vector<LzhFixtureEntry>& entries) {
  std::vector<std::uint8_t> out;
  for (const auto& e : entries) {
    const auto bytes = lzh_entry(e);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.push_back(0);
  return out;
}

}  // namespace brosk::test
