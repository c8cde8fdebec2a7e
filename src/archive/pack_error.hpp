// The pack job's view of a failed .klna writer step.
#pragma once

#include "actions/action_error.hpp"
#include "klna/klna_error.hpp"

namespace brosk {

// Io holding the cancellation error: Cancelled; other Io: Io; AuthFailed: WrongPassword; Kdf, Damaged and
// Rng: Klna with the error inside.
ActionError pack_error_from_result(KlnaError error);

}  // namespace brosk
