#include <algorithm>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "extract/oem_text.hpp"
#include "formats/rar/rar4_archive.hpp"
#include "platform/utf16.hpp"

namespace brosk::rar {
namespace {

// The packed UTF-16 form: a high byte for the whole name, then two-bit opcodes (four to a flag byte)
// that take a low byte, a low byte with the high byte, a whole character, or a run copied from the
// OEM name with an optional correction.
std::u16string unpack_unicode(std::span<const std::uint8_t> oem, std::span<const std::uint8_t> packed) {
  std::u16string out;
  if (packed.empty()) return out;
  const std::size_t max = std::min<std::size_t>(oem.size() * 2 + 2, 0x10000);
  std::size_t at = 0;
  const std::uint8_t high = packed[at++];
  unsigned flags = 0, flag_bits = 0;
  while (at < packed.size() && out.size() < max) {
    if (flag_bits == 0) {
      flags = packed[at++];
      flag_bits = 8;
    }
    switch (flags >> 6) {
      case 0:
        if (at >= packed.size()) return out;
        out.push_back(packed[at++]);
        break;
      case 1:
        if (at >= packed.size()) return out;
        out.push_back(static_cast<char16_t>(packed[at++] | high << 8));
        break;
      case 2:
        if (at + 1 >= packed.size()) return out;
        out.push_back(static_cast<char16_t>(packed[at] | packed[at + 1] << 8));
        at += 2;
        break;
      default: {
        if (at >= packed.size()) return out;
        unsigned length = packed[at++];
        if (length & 0x80) {
          if (at >= packed.size()) return out;
          const std::uint8_t correction = packed[at++];
          for (length = (length & 0x7F) + 2; length > 0 && out.size() < max; --length) {
            const std::size_t i = out.size();
            const std::uint8_t base = i < oem.size() ? oem[i] : 0;
            out.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(base + correction) | high << 8));
          }
        } else {
          for (length += 2; length > 0 && out.size() < max; --length) {
            const std::size_t i = out.size();
            out.push_back(i < oem.size() ? oem[i] : 0);
          }
        }
        break;
      }
    }
    flags = (flags << 2) & 0xFF;
    flag_bits -= 2;
  }
  return out;
}

}  // namespace

std::string rar4_entry_name(std::span<const std::uint8_t> stored, bool unicode_flag, bool utf8_host) {
  const auto zero = std::find(stored.begin(), stored.end(), 0);
  const std::span<const std::uint8_t> first(stored.begin(), zero);
  const std::string_view first_text(reinterpret_cast<const char*>(first.data()), first.size());
  if (unicode_flag) {
    if (zero == stored.end()) return utf8_lossy(first_text);  // no packed part: the name is UTF-8
    std::u16string wide = unpack_unicode(first, std::span(zero + 1, stored.end()));
    // A zero inside ends the name, as in the format's own readers.
    if (const auto nul = wide.find(u'\0'); nul != std::u16string::npos) wide.resize(nul);
    if (!wide.empty()) return utf16_to_utf8(wide);
  }
  // Systems that keep UTF-8 names store them as they are; DOS and Windows store the OEM code page.
  if (utf8_host || std::all_of(first.begin(), first.end(), [](std::uint8_t c) { return c < 0x80; }))
    return utf8_lossy(first_text);
  return oem_to_string(first_text);
}

}  // namespace brosk::rar
