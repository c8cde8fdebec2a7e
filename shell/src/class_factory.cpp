/*
 * Makes root command objects for the host and passes on its server lock requests.
 */
#include "class_factory.hpp"

#include "commands.hpp"

namespace brosk::shell {

using namespace com;

HRESULT ClassFactory::CreateInstance(IUnknown* outer, const IID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (iid == nullptr) return E_INVALIDARG;
  // The making reference is dropped here, so a failed query destroys the new object.
  return answer_with(make_object<RootExplorerCommand>(), iid, out);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  lock_server(lock != 0);
  return S_OK;
}

}  // namespace brosk::shell
