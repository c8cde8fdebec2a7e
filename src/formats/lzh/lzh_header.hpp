// LZH headers, levels 0 to 3, with their checksums and extended headers: what the reader needs of each
// entry before its compressed data.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/io.hpp"

namespace brosk::lzh {

// An MS-DOS date and time without a zone, as levels 0 and 1 store it.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};
// Seconds since 1970 UTC, as levels 2 and 3 and the Unix extensions store them.
struct UnixStamp {
  std::uint32_t seconds = 0;
};
// 100-ns ticks since 1601 UTC, from the Windows extension.
struct WindowsStamp {
  std::uint64_t ticks = 0;
};
using Stamp = std::variant<std::monostate, DosStamp, UnixStamp, WindowsStamp>;

struct LzhHeader {
  std::array<char, 5> method{};  // "-lh5-"
  std::uint8_t level = 0;
  std::uint8_t os = 0;
  std::uint64_t packed_size = 0;    // the compressed data that follow the header
  std::uint64_t unpacked_size = 0;
  std::uint16_t crc = 0;            // CRC-16 of the unpacked data
  std::string path;                 // folder and file name as stored, folders joined by "/"
  std::optional<std::uint16_t> unix_mode;
  Stamp modified;

  std::string method_name() const { return std::string(method.begin(), method.end()); }
  // The folder method, or an empty entry whose name ends with a separator (as some writers store
  // folders with the stored method).
  bool is_directory() const {
    return method_name() == "-lhd-" ||
           (unpacked_size == 0 && !path.empty() && (path.back() == '/' || path.back() == '\\'));
  }
  // A symbolic link ("name|target"), which has the folder method and a Unix link mode.
  bool is_link() const { return method_name() == "-lhd-" && unix_mode && (*unix_mode & 0170000) == 0120000; }
};

// Reads the header at the current position of `in`. Nothing at the end of the archive: no byte left, or
// a zero size byte (the end marker). Errors: the stream's own, unchanged (an early end is its
// UnexpectedEof); a damaged header as InvalidData "while parsing LHA header: <detail>".
IoResult<std::optional<LzhHeader>> read_lzh_header(Reader& in);

// The text of a header error: "while parsing LHA header: <detail>".
IoError header_error(const std::string& detail);

}  // namespace brosk::lzh
