// The process's limit on open descriptors.
#pragma once

#include <cstdint>

namespace brosk {

// Raises the soft limit on open descriptors to the hard limit, so that an extraction of many entries or
// volumes is not cut short by a low default. Called once at start, before threads open files. A limit
// that cannot be raised stays as it was. Returns the soft limit in force afterwards.
std::uint64_t raise_open_file_limit();

}  // namespace brosk
