#include "integration/install_error.hpp"

namespace brosk {

std::string display_install_error(const InstallError& error) {
  if (const IoError* io = error.io_error()) return io->message();
  return *error.message_text();
}

}  // namespace brosk
