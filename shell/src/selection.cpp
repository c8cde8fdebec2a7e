#include "selection.hpp"

#include <string_view>

#include "platform/utf16.hpp"
#include "task_memory.hpp"

namespace brosk::shell {

using namespace com;

namespace {

constexpr std::size_t longest_name_units = 32768;

std::u16string_view bounded_text(const WCHAR* text) {
  std::size_t length = 0;
  while (length < longest_name_units && text[length] != u'\0') ++length;
  return {text, length};
}

}  // namespace

std::vector<std::string> selected_paths(IShellItemArray* items) {
  std::vector<std::string> paths;
  if (items == nullptr) return paths;
  DWORD count = 0;
  if (items->GetCount(&count) < 0) return paths;
  for (DWORD index = 0; index < count; ++index) {
    IShellItem* item = nullptr;
    if (items->GetItemAt(index, &item) < 0 || item == nullptr) continue;
    LPWSTR name = nullptr;
    if (item->GetDisplayName(SIGDN_FILESYSPATH, &name) >= 0 && name != nullptr)
      paths.push_back(utf16_to_utf8(bounded_text(name)));
    task_mem_free(name);
    item->Release();
  }
  return paths;
}

}  // namespace brosk::shell
