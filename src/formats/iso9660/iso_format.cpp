/*
 * Gives damage found in an image its common "ISO: " prefix.
 */
#include "formats/iso9660/iso_format.hpp"

#include <fmt/format.h>

namespace brosk {

IoError iso_error(TextPair text) { return IoError(IoErrorKind::InvalidData, fmt::format("ISO: {}", localized(text))); }

}  // namespace brosk
