// The user's interface language as the system reports it, taken from the locale environment.
#pragma once

#include <cstdint>

namespace brosk {

// A language identifier in the system's numbering: the primary language in the low ten bits (0x22
// Ukrainian, 0x07 German, 0x0C French, 0x10 Italian, 0x0A Spanish, 0x15 Polish, 0x19 Russian, 0x09
// English, …) and the default sublanguage above them. Taken from the first set one of LC_ALL,
// LC_MESSAGES, LANG, else the first entry of LANGUAGE; read afresh on every call. "C", "POSIX", an
// unknown language or no setting at all give English (0x0409). Cannot fail.
std::uint16_t user_ui_language();

}  // namespace brosk
