/*
 * Builds the fixed-text errors and turns I/O errors into the reader's own.
 */
#include "formats/rar/rar_error.hpp"

#include "progress/cancelled.hpp"

namespace brosk::rar {

RarError RarError::cancelled() { return {RarErrorCategory::Cancelled, "the extraction was cancelled"}; }

RarError RarError::password_required() {
  return {RarErrorCategory::PasswordRequired, "the archive is encrypted and needs a password"};
}

RarError RarError::wrong_password() {
  return {RarErrorCategory::WrongPassword, "wrong password or damaged encrypted data"};
}

RarError RarError::from_io(const IoError& error) {
  // Tested first, so that a cancellation arriving as an I/O error keeps its own category.
  if (is_cancelled(error)) return cancelled();
  RarError e(RarErrorCategory::Other, "I/O error: " + error.message());
  // Lets as_entry_error leave this error alone in encrypted entries.
  e.io_ = true;
  return e;
}

}  // namespace brosk::rar
