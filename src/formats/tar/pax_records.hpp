// The records of a pax extended header: "<length> <key>=<value>\n", where the decimal length counts the
// whole record, its own digits and the newline included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace brosk::tar {

// What a local pax header says about the entry that follows it.
struct PaxOverrides {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
  bool sparse = false;  // a GNU sparse map ("GNU.sparse.*" records): the data are not the file as stored
};

// Parses every record of `data` into `out`; a later record replaces an earlier one, and a record with an
// empty value clears its key. NUL bytes after the last record are ignored. InvalidData "malformed pax
// record" for a record that does not follow the form, "invalid size in pax record" for a size that is not
// a decimal number fitting in 64 bits.
IoResult<void> parse_pax_records(std::string_view data, PaxOverrides& out);

}  // namespace brosk::tar
