// The GNOME Files extension: a menu provider whose items come from the command objects, and the three
// entry points by which the file manager loads the module.
#include <gio/gio.h>
#include <glib-object.h>

// The module entry points are declared there without C linkage of their own.
extern "C" {
#include <nautilus-extension.h>
}

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "nautilus/menu_model.hpp"
#include "nautilus/selection_items.hpp"

namespace brosk::shell {

using namespace com;

namespace {

GType provider_type = 0;

// The local path of a selected file, or nothing: a file without one (a network place, the trash) and a
// name that is not UTF-8, which the commands' UTF-16 names could only pass on changed.
std::optional<std::string> local_path_of(NautilusFileInfo* info) {
  GFile* location = nautilus_file_info_get_location(info);
  if (location == nullptr) return std::nullopt;
  char* path = g_file_get_path(location);
  g_object_unref(location);
  if (path == nullptr) return std::nullopt;
  std::optional<std::string> result;
  if (is_valid_utf8(path)) result = std::string(path);
  g_free(path);
  return result;
}

ComRef<IShellItemArray> selection_of(GList* files) {
  std::vector<std::optional<std::string>> paths;
  for (GList* node = files; node != nullptr; node = node->next)
    paths.push_back(local_path_of(NAUTILUS_FILE_INFO(node->data)));
  return ComRef<IShellItemArray>(make_selection_items(std::move(paths)));
}

// What an activated item needs: its command's name and the selection it was shown for. (The file
// manager's menu does not release the items it holds, so an item keeps no object of the library.)
struct Activation {
  GUID command;
  ComRef<IShellItemArray> items;
};

void on_activate(NautilusMenuItem*, gpointer data) {
  auto* activation = static_cast<Activation*>(data);
  invoke_command(activation->command, activation->items.get());
}

void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

NautilusMenuItem* item_for(const MenuCommand& command, const ComRef<IShellItemArray>& items) {
  NautilusMenuItem* item = nautilus_menu_item_new(command.name.c_str(), command.label.c_str(), nullptr, nullptr);
  auto* activation = new (std::nothrow) Activation{command.canonical_name, ComRef<IShellItemArray>::share(items.get())};
  if (activation == nullptr) return item;
  g_signal_connect_data(item, "activate", G_CALLBACK(on_activate), activation, free_activation, GConnectFlags(0));
  return item;
}

GList* get_file_items(NautilusMenuProvider*, GList* files) {
  const ComRef<IShellItemArray> items = selection_of(files);
  if (!items) return nullptr;
  const ComRef<IExplorerCommand> root = make_root_command();
  auto menu = build_menu(root.get(), items.get());
  if (!menu || menu->commands.empty()) return nullptr;

  NautilusMenu* submenu = nautilus_menu_new();
  for (const MenuCommand& command : menu->commands) {
    NautilusMenuItem* item = item_for(command, items);
    nautilus_menu_append_item(submenu, item);
    g_object_unref(item);
  }
  NautilusMenuItem* top = nautilus_menu_item_new(menu->name.c_str(), menu->label.c_str(), nullptr, nullptr);
  nautilus_menu_item_set_submenu(top, submenu);
  g_object_unref(submenu);
  return g_list_append(nullptr, top);
}

void init_menu_provider(gpointer interface, gpointer) {
  static_cast<NautilusMenuProviderInterface*>(interface)->get_file_items = get_file_items;
}

}  // namespace

}  // namespace brosk::shell

extern "C" {

__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module) {
  using namespace brosk::shell;
  static const GTypeInfo type_info = {sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      sizeof(GObject), 0, nullptr, nullptr};
  provider_type = g_type_module_register_type(module, G_TYPE_OBJECT, "BroskMenuProvider", &type_info, GTypeFlags(0));
  static const GInterfaceInfo menu_provider_info = {init_menu_provider, nullptr, nullptr};
  g_type_module_add_interface(module, provider_type, NAUTILUS_TYPE_MENU_PROVIDER, &menu_provider_info);
}

__attribute__((visibility("default"))) void nautilus_module_shutdown() {}

__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types, int* count) {
  *types = &brosk::shell::provider_type;
  *count = 1;
}

}  // extern "C"
