/*
 * Lets tests run the shell library inside their own process and watch what it leaves behind. Two
 * exported functions act as the task allocator, so blocks passed between library and test are
 * counted in one place. ShellLibrary resolves the entry points, and a command is then reached in
 * steps: class object, root command, sub-commands. Fake selections serve as input, and their live
 * counter together with the block counter reveals leaked references and memory. Both counters are
 * process-wide atomics.
 */
#include "shell_host.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include "platform/deliverables.hpp"
#include "platform/utf16.hpp"
#include "support/test_support.hpp"

namespace {

std::atomic<std::int64_t> live_blocks{0};
std::atomic<int> failing_allocations{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* CoTaskMemAlloc(std::size_t size) {
  int failing = failing_allocations.load();
  // Each pass tries to claim one pending failure; a lost race reloads `failing`, so concurrent
  // callers never use up more failures than were set. With a count of 2, two calls return null and
  // the third allocates.
  while (failing > 0)
    if (failing_allocations.compare_exchange_weak(failing, failing - 1)) return nullptr;
  // malloc(0) may return null, which a caller would take for exhausted memory, so an empty request
  // still asks for one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) live_blocks.fetch_add(1);
  return block;
}

extern "C" __attribute__((visibility("default"))) void CoTaskMemFree(void* block) {
  if (block == nullptr) return;
  live_blocks.fetch_sub(1);
  std::free(block);
}

namespace brosk::test {

std::int64_t live_task_blocks() { return live_blocks.load(); }
void fail_task_allocations(int count) { failing_allocations.store(count); }

ShellLibrary& ShellLibrary::built() {
  // Held by a pointer that is not deleted, so the object outlasts static destruction; the
  // initialiser runs once even when threads race for it.
  static ShellLibrary* library = [] {
    auto* loaded = new ShellLibrary();
    loaded->folder_ = std::filesystem::path(BROSK_SHELL_LIBRARY).parent_path();
    loaded->load(BROSK_SHELL_LIBRARY);
    return loaded;
  }();
  return *library;
}

// A copy is a different file, so dlopen maps it separately instead of returning the handle of one
// already open. folder_ stays the folder passed in, also when loading goes through the link.
ShellLibrary::ShellLibrary(const std::filesystem::path& folder, bool with_program, Loading loading) : folder_(folder) {
  std::filesystem::create_directories(folder);
  const auto copy = folder / shell_library_file_name;
  std::filesystem::copy_file(BROSK_SHELL_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
  if (with_program)
    std::filesystem::copy_file(BROSK_STANDIN_PROGRAM, folder / program_file_name,
                               std::filesystem::copy_options::overwrite_existing);
  switch (loading) {
    case Loading::Absolute: load(copy.native()); break;
    case Loading::Relative: {
      const auto previous = std::filesystem::current_path();
      // The working directory belongs to the whole process, so it is changed just around the load
      // and then put back.
      std::filesystem::current_path(folder);
      // The slash matters: dlopen looks up a bare file name in the library search path, not in the
      // working directory.
      load("./" + std::string(shell_library_file_name));
      std::filesystem::current_path(previous);
      break;
    }
    case Loading::ThroughLink: {
      const auto link = folder / "extensions" / shell_library_file_name;
      std::filesystem::create_directories(link.parent_path());
      std::filesystem::create_symlink(copy, link);
      load(link.native());
      break;
    }
  }
}

// RTLD_NOW makes unresolved functions fail here and not at a later call. Throws unless both
// exports are found, so after a normal return the two function pointers can be called.
void ShellLibrary::load(const std::string& name) {
  handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
  get_ = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle_, "DllGetClassObject"));
  can_unload_ = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle_, "DllCanUnloadNow"));
  if (get_ == nullptr || can_unload_ == nullptr) throw std::runtime_error("the library lacks its exports");
}

ComRef<IClassFactory> ShellLibrary::factory() const {
  ComRef<IClassFactory> factory;
  // EXPECT_EQ records a failure and carries on, so the result can be empty; root() tests for that.
  EXPECT_EQ(get_class_object(&CLSID_BroskExtension, &IClassFactory::iid, factory.put_void()), S_OK);
  return factory;
}

ComRef<IExplorerCommand> ShellLibrary::root() const {
  ComRef<IExplorerCommand> root;
  const auto made = factory();
  if (made) {
    EXPECT_EQ(made->CreateInstance(nullptr, &IExplorerCommand::iid, root.put_void()), S_OK);
  }
  return root;
}

namespace {

std::atomic<std::int64_t> live_fakes{0};

// Reference counting of the fakes, with their number alive.
template <class Interface>
class Fake : public Interface {
 public:
  Fake() { live_fakes.fetch_add(1); }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;
  virtual ~Fake() { live_fakes.fetch_sub(1); }
  HRESULT QueryInterface(const IID* iid, void** out) override {
    if (iid == nullptr || out == nullptr) return E_POINTER;
    if (*iid == IUnknown::iid || *iid == Interface::iid) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    // The result of the atomic decrement is kept in a local, because references_ is gone once the
    // object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  // Starts at 1: the creator owns the first reference without calling AddRef.
  std::atomic<ULONG> references_{1};
};

class FakeShellItem final : public Fake<IShellItem> {
 public:
  explicit FakeShellItem(FakeItem item) : item_(std::move(item)) {}
  HRESULT BindToHandler(IBindCtx*, const GUID*, const IID*, void**) override { return E_NOTIMPL; }
  HRESULT GetParent(IShellItem**) override { return E_NOTIMPL; }
  HRESULT GetDisplayName(SIGDN form, LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (form != SIGDN_FILESYSPATH || !item_.path) return E_FAIL;
    const std::u16string wide = utf8_to_utf16(*item_.path);
    // For the path "/a" this gives 3 units, or 2 when unterminated, where a reader searching for a
    // NUL runs past the end of the block.
    const std::size_t units = wide.size() + (item_.unterminated ? 0 : 1);
    auto* text = static_cast<WCHAR*>(CoTaskMemAlloc(units * sizeof(WCHAR)));
    if (text == nullptr) return E_OUTOFMEMORY;
    std::memcpy(text, wide.data(), wide.size() * sizeof(WCHAR));
    if (!item_.unterminated) text[wide.size()] = u'\0';
    *name = text;
    return S_OK;
  }
  HRESULT GetAttributes(SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT Compare(IShellItem*, DWORD, int*) override { return E_NOTIMPL; }

 private:
  FakeItem item_;
};

class FakeShellItemArray final : public Fake<IShellItemArray> {
 public:
  explicit FakeShellItemArray(std::vector<FakeItem> items) : items_(std::move(items)) {}
  HRESULT BindToHandler(IBindCtx*, const GUID*, const IID*, void**) override { return E_NOTIMPL; }
  HRESULT GetPropertyStore(std::int32_t, const IID*, void**) override { return E_NOTIMPL; }
  HRESULT GetPropertyDescriptionList(const PROPERTYKEY*, const IID*, void**) override { return E_NOTIMPL; }
  HRESULT GetAttributes(std::int32_t, SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT GetCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<DWORD>(items_.size());
    return S_OK;
  }
  HRESULT GetItemAt(DWORD index, IShellItem** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    // An unavailable item still counts in GetCount, so a caller meets the failure in the middle of
    // its loop. A success makes a new object, so two calls for one index give two items to
    // release.
    if (index >= items_.size() || items_[index].unavailable) return E_FAIL;
    *item = new FakeShellItem(items_[index]);
    return S_OK;
  }
  HRESULT EnumItems(IEnumShellItems**) override { return E_NOTIMPL; }

 private:
  std::vector<FakeItem> items_;
};

}  // namespace

ComRef<IShellItemArray> fake_selection(std::vector<FakeItem> items) {
  return ComRef<IShellItemArray>(new FakeShellItemArray(std::move(items)));
}

ComRef<IShellItemArray> selection_of(const std::vector<std::string>& paths) {
  std::vector<FakeItem> items;
  for (const std::string& path : paths) items.push_back({path});
  return fake_selection(std::move(items));
}

std::int64_t live_fake_objects() { return live_fakes.load(); }

std::string take_text(LPWSTR text) {
  // The placeholder keeps a null pointer distinct from an empty text in a test's comparison.
  if (text == nullptr) return "(null)";
  std::string result = utf16_to_utf8(text);
  CoTaskMemFree(text);
  return result;
}

std::vector<ComRef<IExplorerCommand>> sub_commands(IExplorerCommand* root) {
  std::vector<ComRef<IExplorerCommand>> commands;
  ComRef<IEnumExplorerCommand> enumerator;
  EXPECT_EQ(root->EnumSubCommands(enumerator.put()), S_OK);
  if (!enumerator) return commands;
  IExplorerCommand* slots[8] = {};
  ULONG fetched = 0;
  // Next answers S_FALSE when it delivers fewer than asked, so asking for 8 where five exist also
  // checks that the enumeration ends there.
  EXPECT_EQ(enumerator->Next(8, slots, &fetched), S_FALSE);
  for (ULONG i = 0; i < fetched; ++i) commands.emplace_back(slots[i]);
  return commands;
}

ComRef<IExplorerCommand> sub_command(IExplorerCommand* root, const GUID& canonical_name) {
  for (auto& command : sub_commands(root)) {
    GUID name{};
    if (command->GetCanonicalName(&name) == S_OK && name == canonical_name) return std::move(command);
  }
  ADD_FAILURE() << "no sub-command with that canonical name";
  return {};
}

// Redirects descriptor 2 itself, so direct writes to it are caught as well as stdio output. The
// flush before the switch sends older text to the old target; the one after the call must precede
// the restore, or late text would miss the file.
std::string captured_stderr(const std::function<void()>& call) {
  TempDir dir;
  const auto path = dir / "stderr";
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::dup2(file, 2);
  ::close(file);
  call();
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  const auto bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace brosk::test
