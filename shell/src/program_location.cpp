#include "program_location.hpp"

#include "platform/deliverables.hpp"
#include "platform/loaded_modules.hpp"

namespace brosk::shell {

namespace {
constexpr std::size_t longest_module_path = 4096;
}  // namespace

std::optional<std::filesystem::path> locate_program() {
  const auto library = module_file_of(reinterpret_cast<const void*>(&locate_program));
  if (!library || library->native().empty() || library->native().size() >= longest_module_path)
    return std::nullopt;
  if (!library->has_parent_path() || library->parent_path() == *library) return std::nullopt;
  return library->parent_path() / program_file_name;
}

}  // namespace brosk::shell
