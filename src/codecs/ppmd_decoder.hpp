// PPMd stream decoders: readers of the bytes that a PPMd-coded stream holds, for 7z's PPMd coder
// (variant H) and ZIP method 98 (variant I revision 1).
//
// Both decode exactly `unpacked_size` bytes (the size the container declares) and then report the end.
// Errors of the compressed source pass through unchanged (a cancellation stays recognisable); a source
// that ends too early gives UnexpectedEof; bytes that no encoder writes give InvalidData, texts starting
// "ppmd: ". Each decoder takes its model memory once, when it is made. Not safe for concurrent use.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"

namespace brosk {

// The model memory a decoder may take unless its caller says otherwise: what `7zz` writes at its
// highest settings fits with room to spare.
inline constexpr std::uint64_t ppmd_default_memory_limit = std::uint64_t{2} << 30;

// 7z's PPMd coder; `properties` are the coder's five property bytes (order, then the model size as a
// 32-bit little-endian number). Unsupported when the order is not 2-64, the size is below 2 KiB or
// above the format's limit, or above `memory_limit` (with a text naming the size); InvalidData when the
// properties are not five bytes; Other when the memory cannot be had.
IoResult<std::unique_ptr<Reader>> make_ppmd7z_decoder(std::unique_ptr<Reader> source,
                                                       std::span<const std::uint8_t> properties,
                                                       std::uint64_t unpacked_size,
                                                       std::uint64_t memory_limit = ppmd_default_memory_limit);

// ZIP method 98: the entry data start with two property bytes (order - 1 in bits 0-3, model size in MiB
// - 1 in bits 4-11, restore method in bits 12-15), which the decoder reads on its first read. That read
// fails with Unsupported for an order below 2, the freeze restore method (2) or an unknown one, or a
// model above `memory_limit`. Nothing is read or allocated when unpacked_size is 0.
std::unique_ptr<Reader> make_zip_ppmd_decoder(std::unique_ptr<Reader> source, std::uint64_t unpacked_size,
                                              std::uint64_t memory_limit = ppmd_default_memory_limit);

}  // namespace brosk
