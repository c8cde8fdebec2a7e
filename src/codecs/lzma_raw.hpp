// Raw LZMA, LZMA2 and the branch and delta filters through liblzma, as 7z's coders use them: each a
// reader of a known number of decoded bytes over the coder's input.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/io.hpp"

namespace brosk {

// The largest dictionary a decoder is made for unless its caller says otherwise (above what 7zz writes).
inline constexpr std::uint64_t lzma_default_dictionary_limit = std::uint64_t{2} << 30;

// The branch converters and the delta filter of liblzma.
enum class LzmaFilter : std::uint8_t { X86, PowerPc, Ia64, Arm, ArmThumb, Arm64, Sparc, Delta };

// LZMA with 7z's five property bytes (lc/lp/pb, then the dictionary size, little-endian), decoding
// `unpacked_size` bytes (with or without an end mark behind them). LZMA2 with its one property byte.
// Creation fails with Unsupported for properties liblzma does not take (lc + lp above 4 among them) or a
// dictionary above `dictionary_limit`, InvalidData for properties of the wrong length, Other when
// liblzma cannot start. Reading: errors of the source pass through unchanged; cut data give
// UnexpectedEof, damaged data InvalidData ("lzma: ..."); a stream that ends before `unpacked_size`
// bytes is InvalidData. Not safe for concurrent use.
IoResult<std::unique_ptr<Reader>> make_lzma_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                    std::uint64_t unpacked_size,
                                                    std::uint64_t dictionary_limit = lzma_default_dictionary_limit);
IoResult<std::unique_ptr<Reader>> make_lzma2_decoder(std::unique_ptr<Reader> source, std::span<const std::uint8_t> properties,
                                                     std::uint64_t unpacked_size,
                                                     std::uint64_t dictionary_limit = lzma_default_dictionary_limit);

// A filter on its own: the restored form of every byte of `source`. Properties: none or a 4-byte start
// offset for the branch converters (x86 takes none other than 0), one byte (distance - 1) for delta;
// anything else is Unsupported.
IoResult<std::unique_ptr<Reader>> make_lzma_filter_decoder(std::unique_ptr<Reader> source, LzmaFilter filter,
                                                           std::span<const std::uint8_t> properties);

}  // namespace brosk
