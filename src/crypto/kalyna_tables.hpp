// Constant tables of the Kalyna cipher: the S-boxes and the combined SubBytes/MixColumns tables.
#pragma once

#include <array>
#include <cstdint>

namespace brosk {

using KalynaSboxes = std::array<std::array<std::uint8_t, 256>, 4>;
using KalynaTTables = std::array<std::array<std::uint64_t, 256>, 8>;

// pi0..pi3 of DSTU 7624:2014.
extern const KalynaSboxes kalyna_sboxes;
// T_k[x]: the column that MixColumns makes of pi_{k mod 4}(x) alone in row k; byte r is that cell times M[r][k].
extern const KalynaTTables kalyna_t_tables;

}  // namespace brosk
