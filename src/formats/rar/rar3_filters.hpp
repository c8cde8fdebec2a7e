// The standard filters of RAR 2.9-4.x. The format carries each filter as code for a virtual machine;
// we never run such code: the six standard programs are recognised by their length and CRC32, and any
// other program is refused.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace brosk::rar {

enum class Rar3Filter : std::uint8_t { Unknown, E8, E8E9, Itanium, Delta, Rgb, Audio };

inline constexpr std::uint32_t rar3_filter_memory = 0x40000;  // the machine's memory: the largest block

// Which standard filter a program is (Unknown for anything else).
Rar3Filter identify_rar3_filter(std::span<const std::uint8_t> code);

// Applies a filter to one block. regs are the seven initial registers (regs[0] channels or width, regs[1]
// the colour position); file_offset is where the block lies in the entry. The output replaces data
// (it may change size only for damaged parameters, when the block is passed on unchanged).
void apply_rar3_filter(Rar3Filter filter, const std::uint32_t (&regs)[7], std::uint32_t file_offset,
                       std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& scratch);

}  // namespace brosk::rar
