// The two functions a host finds by name; nothing else of the COM side is exported.
#include "exports.hpp"

#include "class_factory.hpp"
#include "module_counters.hpp"

using namespace brosk::com;

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid == nullptr || iid == nullptr) return E_INVALIDARG;
  if (*clsid != CLSID_BroskExtension) return CLASS_E_CLASSNOTAVAILABLE;
  const HRESULT result = brosk::shell::answer_with(brosk::shell::make_object<brosk::shell::ClassFactory>(), iid, out);
  if (result == E_OUTOFMEMORY) return result;
  return result < 0 ? E_NOINTERFACE : S_OK;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return brosk::shell::module_unused() ? S_OK : S_FALSE;
}

}  // extern "C"
