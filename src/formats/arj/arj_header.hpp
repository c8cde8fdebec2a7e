// ARJ headers: the main header at the start of an archive and the local header before each entry's
// data, each a basic header with its CRC-32 and a chain of extended headers with their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/io.hpp"

namespace brosk::arj {

// File types of a local header.
enum class FileType : std::uint8_t { Binary = 0, Text = 1, Comment = 2, Directory = 3, VolumeLabel = 4, Chapter = 5 };

// Host systems that change how a header is read.
inline constexpr std::uint8_t host_unix = 2;

// Header flags.
inline constexpr std::uint8_t flag_garbled = 0x01;
inline constexpr std::uint8_t flag_volume = 0x04;     // the entry continues in the next volume
inline constexpr std::uint8_t flag_ext_file = 0x08;   // the entry continues from the previous volume

// The longest basic header the format allows.
inline constexpr std::uint16_t max_basic_header = 2600;

// The fields of one header that the reader uses.
struct ArjHeader {
  std::uint8_t host_os = 0;
  std::uint8_t flags = 0;
  std::uint8_t method = 0;
  std::uint8_t file_type = 0;
  std::uint32_t modified = 0;  // a DOS date and time, or Unix seconds on a Unix host
  std::uint32_t packed_size = 0;
  std::uint32_t unpacked_size = 0;
  std::uint32_t crc32 = 0;
  std::string name;  // the stored bytes, up to the terminating zero
};

// Reads one header (basic header, its CRC-32, extended headers) from `in`. Nothing for the end marker
// (a basic header of size 0). Errors, InvalidData unless the stream's own: "Invalid header signature",
// "Header size is too big", "Header checksum is invalid", "Extended header checksum is invalid", "Header
// is damaged" (fields that do not fit their size); an early end is the stream's UnexpectedEof.
IoResult<std::optional<ArjHeader>> read_header(Reader& in);

}  // namespace brosk::arj
