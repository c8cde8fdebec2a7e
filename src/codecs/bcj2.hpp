// BCJ2, the x86 branch converter of 7z with four inputs: the main stream of code with the branch
// targets taken out, the CALL targets, the JUMP targets (both 32-bit big-endian absolute addresses) and
// a range-coded stream of the decisions which E8/E9/Jcc opcodes were converted.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/io.hpp"

namespace brosk {

// A reader of the `unpacked_size` bytes that the four inputs (in 7z's input order: main, call, jump,
// range-coded) rebuild. Errors of any input pass through unchanged; an input that ends before the output
// is complete gives UnexpectedEof; a range-coded stream that no encoder writes gives InvalidData
// ("bcj2: ..."). Not safe for concurrent use.
std::unique_ptr<Reader> make_bcj2_decoder(std::array<std::unique_ptr<Reader>, 4> inputs, std::uint64_t unpacked_size);

}  // namespace brosk
