/*
 * Forwards .klna writer failures to the general action_error_from_klna mapping.
 */
#include "archive/pack_error.hpp"

#include "actions/open_klna.hpp"

namespace brosk {

ActionError pack_error_from_result(KlnaError error) { return action_error_from_klna(std::move(error)); }

}  // namespace brosk
