// The Rock Ridge entries of a directory record's system use area that the reader needs: the alternate
// name ("NM"), the deep-directory relocation links ("CL", "RE") and the continuation area ("CE").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace brosk {

struct RockRidge {
  // The "NM" pieces joined in order, as UTF-8 (invalid sequences replaced); nothing when there were none,
  // or when an "NM" names the directory itself or its parent.
  std::optional<std::string> name;
  // "CL": this record stands for a directory relocated to this sector; read that directory here.
  std::optional<std::uint32_t> child_link;
  // "RE": this record is a relocated directory in the relocation folder; it is read through its "CL".
  bool relocated = false;
};

// Reads a continuation area: `length` bytes at `offset` within `sector`.
using ContinuationRead =
    std::function<IoResult<std::vector<std::uint8_t>>(std::uint32_t sector, std::uint32_t offset, std::uint32_t length)>;

// The largest continuation area read for one record; a longer one is read only this far.
inline constexpr std::uint32_t rock_ridge_continuation_cap = 2048;

// Walks the entries of `area` (4-byte headers: signature, length, version), then those of the first
// "CE" area it names, read once through `read_continuation` (at most rock_ridge_continuation_cap bytes);
// a "CE" inside that area is not followed. An entry shorter than 4 bytes or past the area's end stops
// the walk of that area. Errors only from read_continuation.
IoResult<RockRidge> read_rock_ridge(std::span<const std::uint8_t> area, const ContinuationRead& read_continuation);

}  // namespace brosk
