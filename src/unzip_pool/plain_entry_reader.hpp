// The decoded bytes of an entry that is neither encrypted nor compressed by anything but DEFLATE, read
// on the calling thread with the extraction's own decoder and CRC-32.
#pragma once

#include <cstdint>
#include <memory>

#include "core/io.hpp"
#include "unzip_pool/inflater.hpp"

namespace brosk {

// A reader of raw's decoded bytes (deflated, else stored), checked at its end against the declared size
// and CRC-32: a mismatch, data longer than declared or a damaged stream is an InvalidData read error;
// errors of raw pass through. Borrows raw and inflater (which it resets) for its lifetime.
std::unique_ptr<Reader> open_plain_entry(Reader& raw, bool deflated, std::uint64_t uncompressed_size,
                                         std::uint32_t crc32, Inflater& inflater);

}  // namespace brosk
