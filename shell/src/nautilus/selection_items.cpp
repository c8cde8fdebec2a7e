#include "nautilus/selection_items.hpp"

#include <atomic>
#include <new>

#include "task_memory.hpp"

namespace brosk::shell {

using namespace com;

namespace {

// Reference counting and QueryInterface for an object with one interface.
template <class Interface>
class SimpleObject : public Interface {
 public:
  HRESULT QueryInterface(const IID* iid, void** out) final {
    if (iid == nullptr || out == nullptr) return E_POINTER;
    if (*iid == IUnknown::iid || *iid == Interface::iid) {
      AddRef();
      *out = static_cast<Interface*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() final { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() final {
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~SimpleObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// The answer to the calls these objects do not serve.
template <class T>
HRESULT refuse(T** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

class PathItem final : public SimpleObject<IShellItem> {
 public:
  explicit PathItem(std::optional<std::string> path) : path_(std::move(path)) {}
  HRESULT BindToHandler(IBindCtx*, const GUID*, const IID*, void** out) override { return refuse(out); }
  HRESULT GetParent(IShellItem** out) override { return refuse(out); }
  HRESULT GetDisplayName(SIGDN form, LPWSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    if (form != SIGDN_FILESYSPATH) return E_INVALIDARG;
    if (!path_) return E_FAIL;
    return hand_out_text(*path_, name);
  }
  HRESULT GetAttributes(SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT Compare(IShellItem*, DWORD, int*) override { return E_NOTIMPL; }

 private:
  std::optional<std::string> path_;
};

class SelectionItems final : public SimpleObject<IShellItemArray> {
 public:
  explicit SelectionItems(std::vector<std::optional<std::string>> paths) : paths_(std::move(paths)) {}
  HRESULT BindToHandler(IBindCtx*, const GUID*, const IID*, void** out) override { return refuse(out); }
  HRESULT GetPropertyStore(std::int32_t, const IID*, void** out) override { return refuse(out); }
  HRESULT GetPropertyDescriptionList(const PROPERTYKEY*, const IID*, void** out) override { return refuse(out); }
  HRESULT GetAttributes(std::int32_t, SFGAOF, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT GetCount(DWORD* count) override {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<DWORD>(paths_.size());
    return S_OK;
  }
  HRESULT GetItemAt(DWORD index, IShellItem** item) override {
    if (item == nullptr) return E_POINTER;
    *item = nullptr;
    if (index >= paths_.size()) return E_INVALIDARG;
    *item = new (std::nothrow) PathItem(paths_[index]);
    return *item != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT EnumItems(IEnumShellItems** out) override { return refuse(out); }

 private:
  std::vector<std::optional<std::string>> paths_;
};

}  // namespace

IShellItemArray* make_selection_items(std::vector<std::optional<std::string>> paths) {
  return new (std::nothrow) SelectionItems(std::move(paths));
}

}  // namespace brosk::shell
