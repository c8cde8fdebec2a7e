// The decoders behind make_inflater, for the factory and for tests that compare them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "codecs/step_decoder.hpp"

namespace brosk {

std::unique_ptr<StepDecoder> make_zlib_inflater();
std::unique_ptr<StepDecoder> make_isal_inflater();
std::unique_ptr<StepDecoder> make_zlib_gzip_member();
std::unique_ptr<StepDecoder> make_isal_gzip_member();
std::uint32_t zlib_crc32(std::uint32_t crc, std::span<const std::uint8_t> data);
std::uint32_t isal_crc32(std::uint32_t crc, std::span<const std::uint8_t> data);

}  // namespace brosk
