#include "commands.hpp"

#include <string>

#include "fmt/format.h"
#include "guid_text.hpp"
#include "hand_over.hpp"
#include "messages.hpp"
#include "program_location.hpp"
#include "selection.hpp"
#include "task_memory.hpp"
#include "visibility.hpp"

namespace brosk::shell {

using namespace com;

namespace {

// "<program>,-<id>": the icon group of the program file; empty when the program cannot be located.
HRESULT hand_out_icon(std::uint16_t icon_id, LPWSTR* out) {
  const auto program = locate_program();
  if (!program) return hand_out_text("", out);
  return hand_out_text(fmt::format("{},-{}", program->native(), icon_id), out);
}

HRESULT hand_out_guid(std::string_view text, GUID* out) {
  if (out == nullptr) return E_POINTER;
  const auto guid = parse_guid(text);
  if (!guid) return E_INVALIDARG;
  *out = *guid;
  return S_OK;
}

HRESULT not_implemented_text(LPWSTR* out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT hand_out_state(EXPCMDSTATE value, EXPCMDSTATE* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT hand_out_flags(EXPCMDFLAGS value, EXPCMDFLAGS* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

HRESULT hand_out_enumerator(std::uint64_t position, IEnumExplorerCommand** out) {
  if (out == nullptr) return E_POINTER;
  CommandEnumerator* enumerator = make_object<CommandEnumerator>(position);
  *out = enumerator != nullptr ? enumerator->main_interface() : nullptr;
  return enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

HRESULT RootExplorerCommand::GetTitle(IShellItemArray*, LPWSTR* title) { return hand_out_text(root_title, title); }
HRESULT RootExplorerCommand::GetIcon(IShellItemArray*, LPWSTR* icon) { return hand_out_icon(root_icon_id, icon); }
HRESULT RootExplorerCommand::GetToolTip(IShellItemArray*, LPWSTR* tip) { return not_implemented_text(tip); }
HRESULT RootExplorerCommand::GetCanonicalName(GUID* name) { return hand_out_guid(extension_clsid_text, name); }

HRESULT RootExplorerCommand::GetState(IShellItemArray* items, BOOL, EXPCMDSTATE* state) {
  return hand_out_state(selected_paths(items).empty() ? ECS_HIDDEN : ECS_ENABLED, state);
}

HRESULT RootExplorerCommand::Invoke(IShellItemArray*, IBindCtx*) { return S_OK; }
HRESULT RootExplorerCommand::GetFlags(EXPCMDFLAGS* flags) { return hand_out_flags(ECF_HASSUBCOMMANDS, flags); }
HRESULT RootExplorerCommand::EnumSubCommands(IEnumExplorerCommand** out) { return hand_out_enumerator(0, out); }

HRESULT SubCommand::GetTitle(IShellItemArray*, LPWSTR* title) {
  return hand_out_text(entry_.titles[read_ui_language()], title);
}
HRESULT SubCommand::GetIcon(IShellItemArray*, LPWSTR* icon) { return hand_out_icon(entry_.icon_id, icon); }
HRESULT SubCommand::GetToolTip(IShellItemArray*, LPWSTR* tip) { return not_implemented_text(tip); }
HRESULT SubCommand::GetCanonicalName(GUID* name) { return hand_out_guid(entry_.canonical_name, name); }

HRESULT SubCommand::GetState(IShellItemArray* items, BOOL, EXPCMDSTATE* state) {
  return hand_out_state(state_for(entry_.visibility, selected_paths(items)), state);
}

HRESULT SubCommand::Invoke(IShellItemArray* items, IBindCtx*) {
  hand_over(entry_.verb, items);
  return S_OK;
}

HRESULT SubCommand::GetFlags(EXPCMDFLAGS* flags) { return hand_out_flags(ECF_DEFAULT, flags); }

HRESULT SubCommand::EnumSubCommands(IEnumExplorerCommand** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT CommandEnumerator::Next(ULONG count, IExplorerCommand** commands, ULONG* fetched) {
  if (commands == nullptr) return E_POINTER;
  ULONG stored = 0;
  while (stored < count && position_ < command_count) {
    SubCommand* command = make_object<SubCommand>(command_table[position_]);
    if (command == nullptr) {
      // Nothing half done: what this call stored is taken back and the position stays.
      for (ULONG i = 0; i < stored; ++i) {
        commands[i]->Release();
        commands[i] = nullptr;
      }
      position_ -= stored;
      if (fetched != nullptr) *fetched = 0;
      return E_OUTOFMEMORY;
    }
    commands[stored++] = command->main_interface();
    ++position_;
  }
  if (fetched != nullptr) *fetched = stored;
  return stored == count ? S_OK : S_FALSE;
}

HRESULT CommandEnumerator::Skip(ULONG count) {
  const std::uint64_t wanted = position_ + count;
  position_ = std::min<std::uint64_t>(wanted, command_count);
  return wanted > command_count ? S_FALSE : S_OK;
}

HRESULT CommandEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT CommandEnumerator::Clone(IEnumExplorerCommand** out) { return hand_out_enumerator(position_, out); }

}  // namespace brosk::shell
