// The class object of the extension's class, which makes the root command.
#pragma once

#include "com_abi.hpp"
#include "com_object.hpp"

namespace brosk::shell {

class ClassFactory final : public ComObject<com::IClassFactory> {
 public:
  // A new RootExplorerCommand answered for the asked interface: E_POINTER for a null output,
  // CLASS_E_NOAGGREGATION for an outer object, E_INVALIDARG for a null interface, else the query's own
  // result.
  com::HRESULT CreateInstance(com::IUnknown* outer, const com::IID* iid, void** out) override;
  // A non-zero flag adds a server lock, zero takes one away; always S_OK.
  com::HRESULT LockServer(com::BOOL lock) override;
};

}  // namespace brosk::shell
