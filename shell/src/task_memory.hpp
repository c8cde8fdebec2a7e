// The task allocator of the interface (com_abi.hpp): the host's exported pair when it has one, else the
// C library's, found once per process so that every block is freed by the allocator that made it.
#pragma once

#include <cstddef>
#include <string_view>

#include "com_abi.hpp"

namespace brosk::shell {

// A block from the task allocator, or null when it has no memory. Safe for concurrent use.
void* task_mem_alloc(std::size_t size);
// Frees a block of the task allocator; null is ignored. Safe for concurrent use.
void task_mem_free(void* block);

// Hands a text out through an output pointer: *out becomes a NUL-terminated UTF-16 copy of the UTF-8
// text from the task allocator. E_POINTER for a null output, E_OUTOFMEMORY (and a null *out) when the
// allocation fails, else S_OK.
com::HRESULT hand_out_text(std::string_view text, com::LPWSTR* out);

}  // namespace brosk::shell
