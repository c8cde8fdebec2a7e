// Our parse of a cabinet's own tables: the header, the folder table and the file table, for what the
// cabinet library does not tell (raw DOS times, each folder's compression, the name attribute) and for
// the open errors in our words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/io.hpp"

namespace brosk::cab {

enum class Compression : std::uint8_t { None = 0, MsZip = 1, Quantum = 2, Lzx = 3 };

struct CabFolder {
  std::uint32_t data_offset = 0;  // the first data block, from the start of the cabinet
  std::uint16_t block_count = 0;
  std::uint16_t type = 0;  // the compression in the low four bits, its parameters above
  Compression compression() const { return static_cast<Compression>(type & 0x000F); }
};

inline constexpr std::uint16_t attribute_name_is_utf = 0x80;

struct CabFile {
  std::string name;  // the stored bytes, without the terminating zero
  std::uint32_t size = 0;
  std::uint32_t folder_offset = 0;  // where the file starts in its folder's decoded data
  std::uint16_t folder = 0;         // index into the folder table, special values resolved
  std::uint16_t stored_folder = 0;  // the folder index as stored
  std::uint16_t date = 0;           // MS-DOS date and time, local time
  std::uint16_t time = 0;
  std::uint16_t attributes = 0;
};

struct CabTables {
  std::uint64_t files_offset = 0;  // the file table, from the start of the cabinet
  std::uint64_t files_end = 0;     // where the file table ends
  std::vector<CabFolder> folders;
  std::vector<CabFile> files;  // in table order
};

// Offset and size of the file count in the header.
inline constexpr std::size_t file_count_offset = 28;

// Reads the tables of the cabinet that `in` holds from its start. Errors, InvalidData unless the
// stream's own (an early end is its UnexpectedEof): "Not a cabinet file (invalid file signature)",
// "Version <major>.<minor> cabinet files are not supported", "Cabinet total size field is too large
// (...)", "Header reserve size is too large", "String longer than maximum of 255 bytes", "Invalid
// compression type: 0x<type>", "File entry folder index out of bounds".
IoResult<CabTables> read_cab_tables(SeekReader& in);

// The file's name as text: UTF-8 (invalid sequences as U+FFFD) when the name-is-UTF attribute is set,
// else code page 437.
std::string file_name(const CabFile& file);

// The file's modification time: its DOS date and time taken as local time, as a file time. Nothing for
// a date or time that does not exist or lies before 1970.
std::optional<std::uint64_t> file_time(const CabFile& file);

}  // namespace brosk::cab
