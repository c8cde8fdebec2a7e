/*
 * Builds the error values of the .klna code and turns them into text for the user. Each factory
 * fills only the payload that belongs to its kind, and the display function relies on that when it
 * picks which payload to read.
 */
#include "klna/klna_error.hpp"

#include "locales/localized.hpp"

namespace brosk {

KlnaError KlnaError::io(IoError error) {
  KlnaError e(Kind::Io);
  e.io_ = std::move(error);
  return e;
}

KlnaError KlnaError::kdf(std::string message) {
  KlnaError e(Kind::Kdf);
  e.text_ = std::move(message);
  return e;
}

KlnaError KlnaError::damaged(std::string text) {
  KlnaError e(Kind::Damaged);
  e.text_ = std::move(text);
  return e;
}

KlnaError KlnaError::auth_failed() { return KlnaError(Kind::AuthFailed); }

KlnaError KlnaError::rng(std::string text) {
  KlnaError e(Kind::Rng);
  e.text_ = std::move(text);
  return e;
}

std::string display_klna_error(const KlnaError& error) {
  auto labelled = [](const char* label, const std::string& detail) { return std::string(label) + ": " + detail; };
  switch (error.kind()) {
    case KlnaError::Kind::Io:
      // The pointer needs no null test: the constructor is private and io(), the one factory for
      // this kind, stores an error.
      return labelled(localized("помилка вводу-виводу", "I/O error"), error.io_error()->message());
    case KlnaError::Kind::Kdf: return labelled(localized("помилка KDF", "KDF error"), error.text());
    case KlnaError::Kind::Damaged:
      return labelled(localized("пошкоджений файл .klna", "damaged .klna file"), error.text());
    case KlnaError::Kind::AuthFailed:
      return localized("помилка аутентифікації: неправильний пароль або пошкоджений файл",
                       "authentication failed: wrong password or damaged file");
    case KlnaError::Kind::Rng: return labelled(localized("помилка ГВЧ", "RNG error"), error.text());
  }
  // Reached only for a value outside the enumerators; each named kind returns above.
  return {};
}

}  // namespace brosk
