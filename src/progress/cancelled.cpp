/*
 * Makes the cancellation error and recognises it by payload type, so rewording the text breaks no
 * test.
 */
#include "progress/cancelled.hpp"

#include <memory>

#include "locales/localized.hpp"

namespace brosk {

std::string Cancelled::display() const { return localized("скасовано користувачем", "cancelled by the user"); }

IoError cancelled_io_error() {
  // Built once, on first use; later errors share this immutable payload.
  static const auto payload = std::make_shared<const Cancelled>();
  return IoError(IoErrorKind::Other, payload);
}

bool is_cancelled(const IoError& error) { return error.payload_as<Cancelled>() != nullptr; }

}  // namespace brosk
