#include "archive/pack_error.hpp"

#include "progress/cancelled.hpp"

namespace brosk {

ActionError pack_error_from_result(KlnaError error) {
  switch (error.kind()) {
    case KlnaError::Kind::Io:
      return is_cancelled(*error.io_error()) ? ActionError::cancelled() : ActionError::io(*error.io_error());
    case KlnaError::Kind::AuthFailed: return ActionError::wrong_password();
    case KlnaError::Kind::Kdf:
    case KlnaError::Kind::Damaged:
    case KlnaError::Kind::Rng: break;
  }
  return ActionError::klna(std::move(error));
}

}  // namespace brosk
