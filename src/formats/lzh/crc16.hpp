// CRC-16 as LZH archives check headers and data with: the reflected polynomial 0xA001, starting at 0,
// with no final inversion.
#pragma once

#include <cstdint>
#include <span>

namespace brosk::lzh {

// The CRC-16 of data, continuing from crc (0 for a fresh start). Pure.
std::uint16_t crc16(std::uint16_t crc, std::span<const std::uint8_t> data);

}  // namespace brosk::lzh
