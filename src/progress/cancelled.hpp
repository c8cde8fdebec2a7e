// Cancellation: one distinguished error that travels inside IoError and is recognised by its type.
#pragma once

#include "core/io_error.hpp"

namespace brosk {

// The payload of a cancellation; displays "cancelled by the user" in the interface language.
class Cancelled final : public IoPayload {
 public:
  std::string display() const override;
  std::string_view debug_name() const override { return "Cancelled"; }
};

// A new cancellation error: kind Other with a Cancelled payload.
IoError cancelled_io_error();
// True exactly when the error carries a Cancelled payload; kind and text do not matter.
bool is_cancelled(const IoError& error);

}  // namespace brosk
