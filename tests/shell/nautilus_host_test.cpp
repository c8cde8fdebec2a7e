// A GNOME Files host: loads the library as the file manager loads an extension module, offers its menu
// provider selections of fake file-information objects, reads the "BROSK" submenu it builds and
// activates its items, which start the stand-in program beside the library copy.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <gio/gio.h>
#include <glib-object.h>

extern "C" {
#include <nautilus-extension.h>
}

#include <string>
#include <vector>

#include "com_abi.hpp"
#include "platform/deliverables.hpp"
#include "platform/registry.hpp"
#include "support/scoped_env.hpp"
#include "standin_record.hpp"
#include "support/test_support.hpp"

namespace brosk::test {
namespace {

// A file as the file manager describes it to extensions; only its location is asked for.
struct FakeFileInfo {
  GObject parent;
  char* uri;
};
struct FakeFileInfoClass {
  GObjectClass parent;
};

GType fake_file_info_type();

GFile* fake_location(NautilusFileInfo* info) {
  return g_file_new_for_uri(reinterpret_cast<FakeFileInfo*>(info)->uri);
}

void fake_finalize(GObject* object) {
  g_free(reinterpret_cast<FakeFileInfo*>(object)->uri);
  G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void fake_class_init(gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = fake_finalize; }

void fake_file_info_init(gpointer interface, gpointer) {
  static_cast<NautilusFileInfoInterface*>(interface)->get_location = fake_location;
}

GType fake_file_info_type() {
  static const GType type = [] {
    const GType registered = g_type_register_static_simple(
        G_TYPE_OBJECT, "BroskTestFileInfo", sizeof(FakeFileInfoClass), fake_class_init, sizeof(FakeFileInfo),
        nullptr, GTypeFlags(0));
    static const GInterfaceInfo info = {fake_file_info_init, nullptr, nullptr};
    g_type_add_interface_static(registered, NAUTILUS_TYPE_FILE_INFO, &info);
    return registered;
  }();
  return type;
}

// A selected file by its URI, or by its local path (anything that does not hold "://").
GObject* fake_file(const std::string& where) {
  auto* info = static_cast<FakeFileInfo*>(g_object_new(fake_file_info_type(), nullptr));
  if (where.find("://") != std::string::npos) {
    info->uri = g_strdup(where.c_str());
  } else {
    GFile* file = g_file_new_for_path(where.c_str());
    info->uri = g_file_get_uri(file);
    g_object_unref(file);
  }
  return G_OBJECT(info);
}

// The library loaded the way the file manager loads a module: a type module whose load registers the
// module's types through its initialize entry point.
struct HostModule {
  GTypeModule parent;
};
struct HostModuleClass {
  GTypeModuleClass parent;
};

using InitializeFn = void (*)(GTypeModule*);
using ListTypesFn = void (*)(const GType**, int*);
InitializeFn module_initialize = nullptr;

gboolean host_module_load(GTypeModule* module) {
  module_initialize(module);
  return TRUE;
}
void host_module_unload(GTypeModule*) {}
void host_module_class_init(gpointer klass, gpointer) {
  G_TYPE_MODULE_CLASS(klass)->load = host_module_load;
  G_TYPE_MODULE_CLASS(klass)->unload = host_module_unload;
}

struct LoadedExtension {
  std::filesystem::path folder;
  GObject* provider = nullptr;
  com::DllCanUnloadNowFn can_unload_now = nullptr;
};

// Loaded once per process (a type can be registered only once), from a copy with the stand-in beside it.
const LoadedExtension& extension() {
  static const LoadedExtension loaded = [] {
    // Only the local file system: a URI of another scheme is a file without a local path, whatever
    // file-system daemons the machine has.
    g_setenv("GIO_USE_VFS", "local", TRUE);
    static TempDir dir;
    LoadedExtension result{dir / "lib"};
    std::filesystem::create_directories(result.folder);
    const auto library = result.folder / shell_library_file_name;
    std::filesystem::copy_file(BROSK_SHELL_LIBRARY, library);
    std::filesystem::copy_file(BROSK_STANDIN_PROGRAM, result.folder / program_file_name);
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(::dlerror());
    module_initialize = reinterpret_cast<InitializeFn>(::dlsym(handle, "nautilus_module_initialize"));
    auto list_types = reinterpret_cast<ListTypesFn>(::dlsym(handle, "nautilus_module_list_types"));
    result.can_unload_now = reinterpret_cast<com::DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    if (module_initialize == nullptr || list_types == nullptr || result.can_unload_now == nullptr)
      throw std::runtime_error("the module lacks its entry points");

    const GType module_type = g_type_register_static_simple(G_TYPE_TYPE_MODULE, "BroskTestHostModule",
                                                             sizeof(HostModuleClass), host_module_class_init,
                                                             sizeof(HostModule), nullptr, GTypeFlags(0));
    auto* module = G_TYPE_MODULE(g_object_new(module_type, nullptr));
    if (!g_type_module_use(module)) throw std::runtime_error("the module did not load");
    const GType* types = nullptr;
    int count = 0;
    list_types(&types, &count);
    if (count != 1) throw std::runtime_error("one provider type expected");
    result.provider = G_OBJECT(g_object_new(types[0], nullptr));
    return result;
  }();
  return loaded;
}

struct ShownItem {
  std::string name;
  std::string label;
};

// The file manager's view of the menu for a selection: the top item and the items of its submenu.
class ShownMenu {
 public:
  explicit ShownMenu(const std::vector<std::string>& selection) {
    GList* files = nullptr;
    for (const std::string& where : selection) files = g_list_append(files, fake_file(where));
    top_items_ = nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(extension().provider), files);
    g_list_free_full(files, g_object_unref);
    if (top_items_ == nullptr) return;
    top_ = read(NAUTILUS_MENU_ITEM(top_items_->data));
    NautilusMenu* submenu = nullptr;
    g_object_get(top_items_->data, "menu", &submenu, nullptr);
    if (submenu == nullptr) return;
    sub_items_ = nautilus_menu_get_items(submenu);
    g_object_unref(submenu);
    for (GList* node = sub_items_; node != nullptr; node = node->next)
      items_.push_back(read(NAUTILUS_MENU_ITEM(node->data)));
  }
  ~ShownMenu() {
    std::vector<gpointer> alive(g_list_length(sub_items_));
    std::size_t i = 0;
    for (GList* node = sub_items_; node != nullptr; node = node->next, ++i) {
      alive[i] = node->data;
      g_object_add_weak_pointer(G_OBJECT(node->data), &alive[i]);
    }
    if (sub_items_ != nullptr) nautilus_menu_item_list_free(sub_items_);
    if (top_items_ != nullptr) nautilus_menu_item_list_free(top_items_);
    // The extension library's menu does not drop the references it holds on its items when it goes; a
    // file manager that frees its menus drops them for it. One reference each, no more, may remain.
    for (gpointer& item : alive)
      if (item != nullptr) g_object_unref(item);
    for (gpointer item : alive) EXPECT_EQ(item, nullptr) << "a menu item is still referenced";
  }
  ShownMenu(const ShownMenu&) = delete;
  ShownMenu& operator=(const ShownMenu&) = delete;

  bool shown() const { return top_items_ != nullptr; }
  std::size_t top_count() const { return g_list_length(top_items_); }
  const ShownItem& top() const { return top_; }
  std::vector<std::string> labels() const {
    std::vector<std::string> labels;
    for (const ShownItem& item : items_) labels.push_back(item.label);
    return labels;
  }
  const std::vector<ShownItem>& items() const { return items_; }
  // Activates the submenu item with this label, as a click would.
  void activate(const std::string& label) const {
    for (GList* node = sub_items_; node != nullptr; node = node->next)
      if (read(NAUTILUS_MENU_ITEM(node->data)).label == label) {
        nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(node->data));
        return;
      }
    ADD_FAILURE() << "no item " << label;
  }

 private:
  static ShownItem read(NautilusMenuItem* item) {
    char* name = nullptr;
    char* label = nullptr;
    g_object_get(item, "name", &name, "label", &label, nullptr);
    ShownItem shown{name != nullptr ? name : "", label != nullptr ? label : ""};
    g_free(name);
    g_free(label);
    return shown;
  }
  GList* top_items_ = nullptr;
  GList* sub_items_ = nullptr;
  ShownItem top_;
  std::vector<ShownItem> items_;
};

class FilesMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(record_);
    env_.set("BROSK_ROOT", (dir_ / "root").string());
    env_.set("LC_ALL", "C.UTF-8");
    env_.set("BROSK_STANDIN_RECORD", record_.string());
    env_.set("XDG_RUNTIME_DIR", dir_.path().string());
  }
  void TearDown() override {
    EXPECT_EQ(extension().can_unload_now(), com::S_OK) << "a menu item holds an object of the library";
  }
  TempDir dir_;
  std::filesystem::path record_ = dir_ / "record";
  ScopedEnv env_;
};

const std::string add = "Add to archive…", archive = "Archive", extract = "Extract",
                  encrypt = "Encrypt + archive", decrypt = "Decrypt + extract";

struct MenuCase {
  const char* name;
  std::vector<std::string> selection;
  std::vector<std::string> labels;  // empty: no menu at all
};

TEST_F(FilesMenu, ShowsTheCommandsThatFitTheSelection) {
  const MenuCase cases[] = {
      {"an ordinary file", {"/d/photo.jpg"}, {add, archive, encrypt}},
      {"an archive among other files", {"/d/a.txt", "/d/b.ZIP"}, {add, archive, extract, encrypt}},
      {"a container", {"/d/secret.klna"}, {add, archive, encrypt, decrypt}},
      {"a numbered volume", {"/d/set.7z.001"}, {add, archive, extract, encrypt}},
      {"nothing with a local path", {"trash:///x.zip", "sftp://host/y.zip"}, {}},
      {"only the local file counts", {"trash:///x.klna", "/d/y.7z"}, {add, archive, extract, encrypt}},
      {"a name that is not UTF-8", {"/d/\xff.zip"}, {}},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ShownMenu menu(c.selection);
    if (c.labels.empty()) {
      EXPECT_FALSE(menu.shown());
      continue;
    }
    ASSERT_TRUE(menu.shown());
    EXPECT_EQ(menu.top_count(), 1u);
    EXPECT_EQ(menu.top().name, "BROSK::menu");
    EXPECT_EQ(menu.top().label, "BROSK");
    EXPECT_EQ(menu.labels(), c.labels);
  }
}

TEST_F(FilesMenu, ItemsAreNamedByTheirCommandsAndTitledInTheUsersLanguage) {
  auto key = RegKey::create(RegHive::CurrentUser, "Software\\BROSK\\Preferences");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->set_value("Language", RegValue::string("de")));
  const ShownMenu menu({"/d/a.zip", "/d/b.klna"});
  ASSERT_TRUE(menu.shown());
  EXPECT_EQ(menu.top().label, "BROSK");
  std::vector<std::pair<std::string, std::string>> items;
  for (const ShownItem& item : menu.items()) items.emplace_back(item.name, item.label);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"BROSK::{5FB77A25-0BF5-4EA9-89F5-65555B124EAE}", "Zum Archiv hinzufügen…"},
      {"BROSK::{B52BA68C-D00E-46C8-B2E6-17B65F6C79EC}", "Archivieren"},
      {"BROSK::{1D9EB609-B792-47B6-8ABD-6D24354CC26C}", "Entpacken"},
      {"BROSK::{00579DD0-1B08-4227-BEB4-6C0219BF05FE}", "Verschlüsseln + archivieren"},
      {"BROSK::{783019C2-08FD-40F7-9AF4-9A13FD1B8517}", "Entschlüsseln + entpacken"},
  };
  EXPECT_EQ(items, expected);
}

struct ActivationCase {
  const char* label;
  const char* verb;
};

TEST_F(FilesMenu, AnActivatedItemStartsTheProgramWithItsVerbAndTheLocalPaths) {
  const ActivationCase cases[] = {
      {"Add to archive…", "add"},         {"Archive", "pack"},          {"Extract", "unpack"},
      {"Encrypt + archive", "pack-enc"}, {"Decrypt + extract", "unpack"},
  };
  const std::vector<std::string> local = {"/d/a b.zip", "/d/c.klna"};
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(record_);
    std::filesystem::create_directories(record_);
    {
      const ShownMenu menu({local[0], "trash:///gone.zip", local[1]});
      menu.activate(c.label);
    }
    const auto record = wait_for_record(record_);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->argv,
              (std::vector<std::string>{(extension().folder / "brosk").string(), c.verb, local[0], local[1]}));
  }
}

TEST_F(FilesMenu, NoItemsForTheFolderBackground) {
  GObject* folder = fake_file("/d");
  EXPECT_EQ(nautilus_menu_provider_get_background_items(NAUTILUS_MENU_PROVIDER(extension().provider),
                                                        NAUTILUS_FILE_INFO(folder)),
            nullptr);
  g_object_unref(folder);
}

}  // namespace
}  // namespace brosk::test
