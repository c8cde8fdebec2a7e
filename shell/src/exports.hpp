// The functions the library exports by name: the two of its COM side here, the file manager's module
// entry points in nautilus/menu_provider.cpp.
#pragma once

#include "com_abi.hpp"

extern "C" {

// The class object for the extension's class: E_POINTER for a null output; E_INVALIDARG for a null
// class or interface (the output is nulled first); CLASS_E_CLASSNOTAVAILABLE for another class;
// E_NOINTERFACE when the class object lacks the asked interface (it is then gone at once); else S_OK.
brosk::com::HRESULT DllGetClassObject(const brosk::com::CLSID* clsid, const brosk::com::IID* iid, void** out);
// S_OK when no object of the library lives and no server lock is held, else S_FALSE.
brosk::com::HRESULT DllCanUnloadNow();

}  // extern "C"
