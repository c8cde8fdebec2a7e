#include "nautilus/menu_model.hpp"

#include "exports.hpp"
#include "guid_text.hpp"
#include "platform/utf16.hpp"
#include "task_memory.hpp"

namespace brosk::shell {

using namespace com;

namespace {

// The title of a command as UTF-8, or nothing when it gives none.
std::optional<std::string> title_of(IExplorerCommand* command, IShellItemArray* items) {
  LPWSTR title = nullptr;
  if (command->GetTitle(items, &title) < 0 || title == nullptr) return std::nullopt;
  std::string text = utf16_to_utf8(title);
  task_mem_free(title);
  return text;
}

bool enabled(IExplorerCommand* command, IShellItemArray* items) {
  EXPCMDSTATE state = ECS_HIDDEN;
  return command->GetState(items, 0, &state) >= 0 && state == ECS_ENABLED;
}

}  // namespace

ComRef<IExplorerCommand> make_root_command() {
  ComRef<IClassFactory> factory;
  if (DllGetClassObject(&CLSID_BroskExtension, &IClassFactory::iid, factory.put_void()) < 0) return {};
  ComRef<IExplorerCommand> root;
  if (factory->CreateInstance(nullptr, &IExplorerCommand::iid, root.put_void()) < 0) return {};
  return root;
}

std::optional<MenuModel> build_menu(IExplorerCommand* root, IShellItemArray* items) {
  if (root == nullptr || !enabled(root, items)) return std::nullopt;
  auto label = title_of(root, items);
  if (!label) return std::nullopt;
  MenuModel menu{"BROSK::menu", std::move(*label), {}};

  ComRef<IEnumExplorerCommand> commands;
  if (root->EnumSubCommands(commands.put()) < 0 || !commands) return std::nullopt;
  for (;;) {
    ComRef<IExplorerCommand> command;
    ULONG fetched = 0;
    if (commands->Next(1, command.put(), &fetched) != S_OK || fetched != 1) break;
    if (!enabled(command.get(), items)) continue;
    GUID name{};
    auto title = title_of(command.get(), items);
    if (!title || command->GetCanonicalName(&name) < 0) continue;
    menu.commands.push_back({"BROSK::" + guid_text(name), std::move(*title), name});
  }
  return menu;
}

bool invoke_command(const GUID& canonical_name, IShellItemArray* items) {
  const ComRef<IExplorerCommand> root = make_root_command();
  ComRef<IEnumExplorerCommand> commands;
  if (!root || root->EnumSubCommands(commands.put()) < 0 || !commands) return false;
  for (;;) {
    ComRef<IExplorerCommand> command;
    ULONG fetched = 0;
    if (commands->Next(1, command.put(), &fetched) != S_OK || fetched != 1) return false;
    GUID name{};
    if (command->GetCanonicalName(&name) == S_OK && name == canonical_name)
      return command->Invoke(items, nullptr) >= 0;
  }
}

}  // namespace brosk::shell
