/*
 * Asks the dynamic loader for both answers and turns a failed lookup into an empty optional or a
 * null pointer.
 */
#include "platform/loaded_modules.hpp"

#include <dlfcn.h>

namespace brosk {

std::optional<std::filesystem::path> module_file_of(const void* code_address) {
  Dl_info info{};
  if (::dladdr(code_address, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  std::filesystem::path file(info.dli_fname);
  if (!file.is_absolute()) return std::nullopt;
  // The error_code overload keeps canonical() from throwing when the file is gone.
  std::error_code error;
  auto resolved = std::filesystem::canonical(file, error);
  return error ? file : resolved;
}

void* exported_function(const char* name) { return ::dlsym(RTLD_DEFAULT, name); }

}  // namespace brosk
