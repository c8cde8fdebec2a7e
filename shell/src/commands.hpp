// The command objects the file manager sees: the cascading root entry, the enumerator of its
// sub-commands, and one sub-command per row of the command table. Their titles, icons and states are
// worked out anew on every call (language preference, selection, the library's location). Each object
// is called on the thread its host chooses; an enumerator is not shared between threads at once.
#pragma once

#include <cstdint>

#include "com_abi.hpp"
#include "com_object.hpp"
#include "defs.hpp"

namespace brosk::shell {

// "BROSK" in every language, the program's own icon, hidden for a selection without file-system paths,
// with sub-commands; its own Invoke does nothing.
class RootExplorerCommand final : public ComObject<com::IExplorerCommand> {
 public:
  com::HRESULT GetTitle(com::IShellItemArray* items, com::LPWSTR* title) override;
  com::HRESULT GetIcon(com::IShellItemArray* items, com::LPWSTR* icon) override;
  com::HRESULT GetToolTip(com::IShellItemArray* items, com::LPWSTR* tip) override;
  com::HRESULT GetCanonicalName(com::GUID* name) override;
  com::HRESULT GetState(com::IShellItemArray* items, com::BOOL ok_to_be_slow, com::EXPCMDSTATE* state) override;
  com::HRESULT Invoke(com::IShellItemArray* items, com::IBindCtx* context) override;
  com::HRESULT GetFlags(com::EXPCMDFLAGS* flags) override;
  // A new enumerator at the first row.
  com::HRESULT EnumSubCommands(com::IEnumExplorerCommand** out) override;
};

// One row of the command table; Invoke hands the selection to the program and returns S_OK whatever
// happened (a failure is shown to the user, never reported to the host).
class SubCommand final : public ComObject<com::IExplorerCommand> {
 public:
  explicit SubCommand(const ShellCommandEntry& entry) : entry_(entry) {}
  com::HRESULT GetTitle(com::IShellItemArray* items, com::LPWSTR* title) override;
  com::HRESULT GetIcon(com::IShellItemArray* items, com::LPWSTR* icon) override;
  com::HRESULT GetToolTip(com::IShellItemArray* items, com::LPWSTR* tip) override;
  com::HRESULT GetCanonicalName(com::GUID* name) override;
  com::HRESULT GetState(com::IShellItemArray* items, com::BOOL ok_to_be_slow, com::EXPCMDSTATE* state) override;
  com::HRESULT Invoke(com::IShellItemArray* items, com::IBindCtx* context) override;
  com::HRESULT GetFlags(com::EXPCMDFLAGS* flags) override;
  com::HRESULT EnumSubCommands(com::IEnumExplorerCommand** out) override;

 private:
  const ShellCommandEntry& entry_;
};

// The rows of the command table in order, from a position 0 to 5 (5: past the last row).
class CommandEnumerator final : public ComObject<com::IEnumExplorerCommand> {
 public:
  explicit CommandEnumerator(std::uint64_t position) : position_(position) {}
  // Up to count new sub-commands from the position on; S_OK when count were stored (0 included), else
  // S_FALSE. The number stored goes to *fetched when it is given.
  com::HRESULT Next(com::ULONG count, com::IExplorerCommand** commands, com::ULONG* fetched) override;
  // Moves on by count, at most to the end; S_FALSE when that went past the end.
  com::HRESULT Skip(com::ULONG count) override;
  com::HRESULT Reset() override;
  // A new enumerator at the same position.
  com::HRESULT Clone(com::IEnumExplorerCommand** out) override;

 private:
  std::uint64_t position_;
};

}  // namespace brosk::shell
