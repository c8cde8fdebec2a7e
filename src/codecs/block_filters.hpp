// Filters of 7z that change bytes in place without changing their count: the RISC-V branch converter
// (7z method 0B; the same conversion as xz's RISC-V filter, which liblzma 5.4 lacks) and the byte-order
// swaps Swap2 and Swap4 (methods 020302 and 020304).
#pragma once

#include <cstdint>
#include <memory>

#include "core/io.hpp"

namespace brosk {

// Readers of the restored bytes of `source`. Errors of the source pass through unchanged; the filters
// accept any input (a tail too short for the filter is passed on as it is). `start_offset` is the
// address the RISC-V code starts at (the coder's optional 4-byte property). Not safe for concurrent use.
std::unique_ptr<Reader> make_riscv_decoder(std::unique_ptr<Reader> source, std::uint32_t start_offset = 0);
std::unique_ptr<Reader> make_swap2_decoder(std::unique_ptr<Reader> source);
std::unique_ptr<Reader> make_swap4_decoder(std::unique_ptr<Reader> source);

}  // namespace brosk
