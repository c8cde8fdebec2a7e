/*
 * Each factory fixes the kind and fills in a text, a carried I/O error or both, and display
 * chooses between them.
 */
#include "formats/sevenzip/sevenzip_error.hpp"

namespace brosk::sevenzip {

SevenZipError SevenZipError::password_required() { return {Kind::PasswordRequired, std::nullopt, "a password is required"}; }
SevenZipError SevenZipError::maybe_bad_password(IoError error) {
  return {Kind::MaybeBadPassword, std::move(error), "wrong password, or the data are damaged"};
}
SevenZipError SevenZipError::checksum_failed(std::string what) {
  return {Kind::ChecksumFailed, std::nullopt, "CRC failed: " + what};
}
SevenZipError SevenZipError::io(IoError error) { return {Kind::Io, std::move(error), {}}; }
SevenZipError SevenZipError::other(std::string text) { return {Kind::Other, std::nullopt, std::move(text)}; }

std::string SevenZipError::display() const {
  // Io is built with an empty text, so its message comes from the carried error; MaybeBadPassword
  // carries one too but shows its own text.
  if (kind_ == Kind::Io && io_) return io_->message();
  return text_;
}

}  // namespace brosk::sevenzip
