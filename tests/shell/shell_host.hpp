// A host for the shell library as a file manager would be one: it loads the library with dlopen, finds
// its two exports and drives it through the shared interface header only. It also provides the task
// allocator (counting live blocks, able to fail on request) and selections of fake shell items.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "com_abi.hpp"
#include "com_ref.hpp"
#include "standin_record.hpp"

namespace brosk::test {

using namespace brosk::com;

// The blocks of the host's task allocator that are allocated and not yet freed.
std::int64_t live_task_blocks();
// Makes the next `count` allocations of the task allocator fail.
void fail_task_allocations(int count);

class ShellLibrary {
 public:
  // The library as built, loaded once per process and never unloaded.
  static ShellLibrary& built();
  // How a copy is loaded: by its absolute path, by a relative one from within its folder, or through a
  // link to it in the folder's subfolder "extensions" (as a file manager's extension folder holds it).
  enum class Loading { Absolute, Relative, ThroughLink };
  // A copy of the library in `folder`, with the stand-in program beside it when asked.
  explicit ShellLibrary(const std::filesystem::path& folder, bool with_program = true,
                        Loading loading = Loading::Absolute);
  // Leaves the copy loaded: the engine code in it keeps process-wide caches (the registry's case tables)
  // that are made once and meant to live as long as the process.
  ~ShellLibrary() = default;
  ShellLibrary(const ShellLibrary&) = delete;
  ShellLibrary& operator=(const ShellLibrary&) = delete;

  HRESULT get_class_object(const CLSID* clsid, const IID* iid, void** out) const { return get_(clsid, iid, out); }
  HRESULT can_unload_now() const { return can_unload_(); }
  // The class object and a new root command; the test fails when they cannot be had.
  ComRef<IClassFactory> factory() const;
  ComRef<IExplorerCommand> root() const;
  // The folder the library was loaded from.
  const std::filesystem::path& folder() const { return folder_; }

 private:
  ShellLibrary() = default;
  void load(const std::string& name);
  void* handle_ = nullptr;
  DllGetClassObjectFn get_ = nullptr;
  DllCanUnloadNowFn can_unload_ = nullptr;
  std::filesystem::path folder_;
};

// One item of a fake selection.
struct FakeItem {
  std::optional<std::string> path;  // none: an item without a file-system path (a virtual folder)
  bool unavailable = false;         // GetItemAt fails for it
  bool unterminated = false;        // its name is handed out without a terminating NUL
};

// A selection (IShellItemArray) of fake items, reference count 1.
ComRef<IShellItemArray> fake_selection(std::vector<FakeItem> items);
ComRef<IShellItemArray> selection_of(const std::vector<std::string>& paths);
// Fake selections and items that are still alive.
std::int64_t live_fake_objects();

// The UTF-8 form of a text handed out by the library; frees it with the task allocator.
std::string take_text(LPWSTR text);

// The first sub-command of the root's enumeration whose canonical name is the given one.
ComRef<IExplorerCommand> sub_command(IExplorerCommand* root, const GUID& canonical_name);
// The five sub-commands in enumeration order.
std::vector<ComRef<IExplorerCommand>> sub_commands(IExplorerCommand* root);

// What the call wrote to standard error (the error boxes of a host without a display).
std::string captured_stderr(const std::function<void()>& call);

}  // namespace brosk::test
