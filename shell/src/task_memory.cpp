#include "task_memory.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/loaded_modules.hpp"
#include "platform/utf16.hpp"

namespace brosk::shell {

using namespace com;

namespace {

struct TaskAllocator {
  TaskMemAllocFn alloc;
  TaskMemFreeFn free;
};

const TaskAllocator& task_allocator() {
  static const TaskAllocator allocator = [] {
    auto alloc = reinterpret_cast<TaskMemAllocFn>(exported_function("CoTaskMemAlloc"));
    auto release = reinterpret_cast<TaskMemFreeFn>(exported_function("CoTaskMemFree"));
    if (alloc != nullptr && release != nullptr) return TaskAllocator{alloc, release};
    return TaskAllocator{&std::malloc, &std::free};
  }();
  return allocator;
}

}  // namespace

void* task_mem_alloc(std::size_t size) { return task_allocator().alloc(size); }

void task_mem_free(void* block) {
  if (block != nullptr) task_allocator().free(block);
}

HRESULT hand_out_text(std::string_view text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::u16string wide = utf8_to_utf16(text);
  auto* block = static_cast<WCHAR*>(task_mem_alloc((wide.size() + 1) * sizeof(WCHAR)));
  if (block == nullptr) return E_OUTOFMEMORY;
  std::memcpy(block, wide.data(), wide.size() * sizeof(WCHAR));
  block[wide.size()] = u'\0';
  *out = block;
  return S_OK;
}

}  // namespace brosk::shell
