/*
 * Keeps two atomic counts per object: references decide whether it is alive, holders decide when
 * its memory is freed. All references together own one holder and each weak reference owns
 * another, so the last let_go deletes the object. The marshaler and the weak-reference source live
 * inside their object and forward counting and most queries to it, while a weak reference is a
 * separate allocation with its own count.
 */
#include "com_object.hpp"

namespace brosk::shell {

using namespace com;

ULONG ObjectCore::add_ref() { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }

ULONG ObjectCore::release() {
  const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // Gives up the one holder the references share. With one weak reference outstanding, holders
    // goes from 2 to 1, and the memory with the count that try_add_ref reads stays valid.
    let_go();
    // Last, after the memory is freed: from here on nothing of this object runs any more.
    object_gone();
  }
  return left;
}

bool ObjectCore::try_add_ref() {
  ULONG count = references_.load(std::memory_order_relaxed);
  // A failed exchange reloads count, so a concurrent last release shows up as 0 and ends the loop;
  // a plain increment could revive a dead object.
  while (count != 0)
    if (references_.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  return false;
}

void ObjectCore::hold() { holders_.fetch_add(1, std::memory_order_relaxed); }

void ObjectCore::let_go() {
  if (holders_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

namespace {

// A weak reference: its own small object, which keeps the target's memory (never the target) so that
// Resolve can tell whether the target still lives.
class WeakReference final : public IWeakReference {
 public:
  explicit WeakReference(ObjectCore& target) : target_(target) { target_.hold(); }
  WeakReference(const WeakReference&) = delete;
  WeakReference& operator=(const WeakReference&) = delete;

  HRESULT QueryInterface(const IID* iid, void** out) override {
    if (iid == nullptr || out == nullptr) return E_POINTER;
    if (*iid == IUnknown::iid || *iid == IWeakReference::iid || *iid == IAgileObject::iid) {
      AddRef();
      *out = static_cast<IWeakReference*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      // Copied out first because target_ is gone after the delete, and let_go may free the target.
      ObjectCore& target = target_;
      delete this;
      target.let_go();
      object_gone();
    }
    return left;
  }

  HRESULT Resolve(const IID* iid, IInspectable** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!target_.try_add_ref()) return S_OK;
    // A successful query adds the caller's own reference, so the temporary one taken above is
    // released whatever the result.
    const HRESULT result = target_.query(iid, reinterpret_cast<void**>(out));
    target_.release();
    return result;
  }

 private:
  std::atomic<ULONG> references_{1};
  ObjectCore& target_;
};

}  // namespace

HRESULT FreeThreadedMarshaler::QueryInterface(const IID* iid, void** out) {
  if (iid != nullptr && out != nullptr && *iid == IMarshal::iid) {
    owner_.add_ref();
    *out = static_cast<IMarshal*>(this);
    return S_OK;
  }
  // Other interfaces, IUnknown among them, go to the owner, so that the helper answers with the
  // object's one identity pointer.
  return owner_.query(iid, out);
}

HRESULT FreeThreadedMarshaler::GetUnmarshalClass(const IID*, void*, DWORD, void*, DWORD, CLSID*) {
  return E_NOTIMPL;
}
HRESULT FreeThreadedMarshaler::GetMarshalSizeMax(const IID*, void*, DWORD, void*, DWORD, DWORD*) {
  return E_NOTIMPL;
}
HRESULT FreeThreadedMarshaler::MarshalInterface(IStream*, const IID*, void*, DWORD, void*, DWORD) {
  return E_NOTIMPL;
}
HRESULT FreeThreadedMarshaler::UnmarshalInterface(IStream*, const IID*, void**) { return E_NOTIMPL; }
HRESULT FreeThreadedMarshaler::ReleaseMarshalData(IStream*) { return E_NOTIMPL; }
HRESULT FreeThreadedMarshaler::DisconnectObject(DWORD) { return S_OK; }

HRESULT WeakReferenceSource::QueryInterface(const IID* iid, void** out) {
  if (iid != nullptr && out != nullptr && *iid == IWeakReferenceSource::iid) {
    owner_.add_ref();
    *out = static_cast<IWeakReferenceSource*>(this);
    return S_OK;
  }
  return owner_.query(iid, out);
}

HRESULT WeakReferenceSource::GetWeakReference(IWeakReference** out) {
  if (out == nullptr) return E_POINTER;
  *out = make_object<WeakReference>(owner_);
  // When the allocation fails the constructor never runs, so no holder is left behind on the
  // owner.
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace brosk::shell
