// Seeks relative to the start, the current position or the end of a SeekReader.
#pragma once

#include <cstdint>

#include "core/io.hpp"

namespace brosk {

enum class SeekOrigin : std::uint8_t { Start, Current, End };

// The text of a seek that would land before the first byte; the same in every interface language.
inline constexpr const char* seek_before_start_text = "позиція перед початком";

// Seeks to origin + offset and returns the new position. A target below 0 (a negative offset from Start
// included) fails with InvalidInput and seek_before_start_text, leaving the position as it was; other
// failures are the reader's own. Not safe for concurrent use on one reader.
IoResult<std::uint64_t> seek_from(SeekReader& reader, SeekOrigin origin, std::int64_t offset);

}  // namespace brosk
