// Processor count and CPU features.
#pragma once

namespace brosk {

// Number of processors the calling thread may run on (its affinity, like nproc; at least 1). Safe for
// concurrent use.
unsigned processor_count();
// Makes processor_count() return `count` (0 restores the real count). For tests.
void set_processor_count_override(unsigned count);

// Carry-less multiplication (PCLMULQDQ) and AES instructions; tested once, safe for concurrent use.
bool cpu_has_clmul();
bool cpu_has_aes();
// AVX2 and AVX-512 (foundation) vector instructions; tested once, safe for concurrent use.
bool cpu_has_avx2();
bool cpu_has_avx512f();

}  // namespace brosk
