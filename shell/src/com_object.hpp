// What every object of the library shares: one reference count behind its two interface pointers (the
// identity, IInspectable, and one main interface), the QueryInterface rules, the IInspectable answers,
// and two small helpers that belong to the object: a marshaler (IMarshal) and a weak-reference source.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "com_abi.hpp"
#include "module_counters.hpp"

namespace brosk::shell {

// The life of one object. References keep it alive; its memory lives on while a weak reference still
// points at it, so that the weak reference can find out that it is gone. Safe for concurrent use.
class ObjectCore {
 public:
  ObjectCore(const ObjectCore&) = delete;
  ObjectCore& operator=(const ObjectCore&) = delete;

  // QueryInterface by the object's rules (the identity and main pointers and the two helpers).
  virtual com::HRESULT query(const com::IID* iid, void** out) = 0;
  // The new count.
  com::ULONG add_ref();
  // The new count; at 0 the object is gone: it leaves the object counter and frees its memory unless a
  // weak reference still holds it.
  com::ULONG release();
  // Adds a reference only while the count is above 0; false once the object is gone.
  bool try_add_ref();
  // A weak reference keeps the memory (not the object) until it lets go.
  void hold();
  void let_go();

 protected:
  ObjectCore() = default;
  virtual ~ObjectCore() = default;

 private:
  std::atomic<com::ULONG> references_{1};
  // The references together hold the memory once, each weak reference once more.
  std::atomic<std::uint32_t> holders_{1};
};

// The marshaler helper. There are no apartments to cross here (every pointer works on every thread), so
// the marshaling calls are not implemented; its IUnknown is the object's.
class FreeThreadedMarshaler final : public com::IMarshal {
 public:
  explicit FreeThreadedMarshaler(ObjectCore& owner) : owner_(owner) {}
  com::HRESULT QueryInterface(const com::IID* iid, void** out) override;
  com::ULONG AddRef() override { return owner_.add_ref(); }
  com::ULONG Release() override { return owner_.release(); }
  com::HRESULT GetUnmarshalClass(const com::IID*, void*, com::DWORD, void*, com::DWORD, com::CLSID*) override;
  com::HRESULT GetMarshalSizeMax(const com::IID*, void*, com::DWORD, void*, com::DWORD, com::DWORD*) override;
  com::HRESULT MarshalInterface(com::IStream*, const com::IID*, void*, com::DWORD, void*, com::DWORD) override;
  com::HRESULT UnmarshalInterface(com::IStream*, const com::IID*, void**) override;
  com::HRESULT ReleaseMarshalData(com::IStream*) override;
  com::HRESULT DisconnectObject(com::DWORD) override;

 private:
  ObjectCore& owner_;
};

// The weak-reference source helper; its IUnknown is the object's.
class WeakReferenceSource final : public com::IWeakReferenceSource {
 public:
  explicit WeakReferenceSource(ObjectCore& owner) : owner_(owner) {}
  com::HRESULT QueryInterface(const com::IID* iid, void** out) override;
  com::ULONG AddRef() override { return owner_.add_ref(); }
  com::ULONG Release() override { return owner_.release(); }
  // A new weak reference, which counts in the object counter until its own last release: the host may
  // call its Release after the object is gone, and that code must still be loaded.
  com::HRESULT GetWeakReference(com::IWeakReference** out) override;

 private:
  ObjectCore& owner_;
};

// The COM face of an object whose main interface is Main. A class derives from it and implements Main's
// own methods.
template <class Main>
class ComObject : public com::IInspectable, public Main, public ObjectCore {
 public:
  com::HRESULT QueryInterface(const com::IID* iid, void** out) final { return query(iid, out); }
  com::ULONG AddRef() final { return add_ref(); }
  com::ULONG Release() final { return release(); }

  com::HRESULT GetIids(com::ULONG* count, com::IID** iids) final {
    if (count == nullptr || iids == nullptr) return com::E_POINTER;
    *count = 0;
    *iids = nullptr;
    return com::S_OK;
  }
  com::HRESULT GetRuntimeClassName(com::HSTRING* name) final {
    if (name == nullptr) return com::E_POINTER;
    *name = nullptr;
    return com::S_OK;
  }
  com::HRESULT GetTrustLevel(com::TrustLevel* level) final {
    if (level == nullptr) return com::E_POINTER;
    *level = com::TrustLevel::BaseTrust;
    return com::S_OK;
  }

  com::HRESULT query(const com::IID* iid, void** out) final {
    using namespace com;
    if (iid == nullptr || out == nullptr) return E_POINTER;
    void* found = nullptr;
    if (*iid == IUnknown::iid || *iid == IInspectable::iid || *iid == IAgileObject::iid)
      found = static_cast<IInspectable*>(this);
    else if (*iid == Main::iid)
      found = static_cast<Main*>(this);
    else if (*iid == IMarshal::iid)
      found = static_cast<IMarshal*>(&marshaler_);
    else if (*iid == IWeakReferenceSource::iid)
      found = static_cast<IWeakReferenceSource*>(&weak_source_);
    if (found == nullptr) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    add_ref();
    *out = found;
    return S_OK;
  }

  // The two interface pointers.
  com::IInspectable* identity() { return this; }
  Main* main_interface() { return this; }

 protected:
  ComObject() = default;

 private:
  FreeThreadedMarshaler marshaler_{*this};
  WeakReferenceSource weak_source_{*this};
};

// A new object with reference count 1, counted in the object counter; null (and not counted) when
// there is no memory for it.
template <class T, class... Args>
T* make_object(Args&&... args) {
  object_made();
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (object == nullptr) object_gone();
  return object;
}

// Answers the asked interface of a newly made object and drops the making reference, so that the object
// lives on only through the answer (or is gone at once when the query failed). E_OUTOFMEMORY for null.
template <class T>
com::HRESULT answer_with(T* object, const com::IID* iid, void** out) {
  if (object == nullptr) return com::E_OUTOFMEMORY;
  const com::HRESULT result = object->QueryInterface(iid, out);
  object->Release();
  return result;
}

}  // namespace brosk::shell
