// The records of one ISO 9660 directory, read from its bytes: names (Joliet, Rock Ridge or the
// identifier), extents with multi-extent files joined, times, and the Rock Ridge relocation links.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "formats/iso9660/iso_format.hpp"
#include "formats/iso9660/rock_ridge.hpp"

namespace brosk {

struct IsoEntry {
  std::string name;                    // may be empty: such an entry is not extracted
  std::vector<IsoExtent> extents;      // at least one; a folder's first one holds its records
  std::optional<std::uint64_t> time;   // file time of the first record
  bool is_dir = false;
  // Rock Ridge deep-directory relocation: a record that stands for a folder moved elsewhere ("CL", the
  // sector of the moved folder's records), and the moved folder's own record in the relocation folder
  // ("RE"), which is not extracted there.
  std::optional<std::uint32_t> child_link;
  bool relocated = false;
};

// Parses a directory's bytes. A zero length byte skips to the next sector boundary. Records naming the
// directory itself and its parent are left out. Names: Joliet (UTF-16 big-endian, an odd last byte
// ignored, unpaired surrogates replaced) when `joliet`; otherwise the Rock Ridge name, else the
// identifier as UTF-8; then cut at the first ";" and stripped of trailing dots. A record flagged as
// continued (0x80) adds the next record's extent to the same file. Extents start after the record's
// extended attribute sectors. Rock Ridge is not consulted in a Joliet directory. Errors: "ISO: damaged
// directory record" (length below 34, past the directory's end, or an extent past 32 bits), "ISO:
// damaged name in directory" (identifier past the record), and read_continuation's errors.
IoResult<std::vector<IsoEntry>> read_iso_directory(std::span<const std::uint8_t> bytes, bool joliet,
                                                   const ContinuationRead& read_continuation);

}  // namespace brosk
