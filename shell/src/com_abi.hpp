// The binary interface between the context-menu library and a host that loads it (the file manager, or
// a test host): COM-shaped interfaces with their published identifiers, slot order and result codes.
//
// Layout: an interface pointer points at an object whose first word points at a table of functions in
// the order the methods are declared below, the object pointer first (the C++ ABI of GCC and Clang on
// x86-64 gives exactly this for classes of pure virtual functions without a virtual destructor). A
// derived interface repeats its base's slots first. Texts are NUL-terminated UTF-16.
//
// Task allocator: every text that crosses the interface is allocated with CoTaskMemAlloc and freed by its
// receiver with CoTaskMemFree. A host process may export both functions under these C names (both or
// neither); the library then uses the host's pair. Without them, both sides use the C library's malloc
// and free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brosk::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using SFGAOF = ULONG;

struct GUID {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];
  friend constexpr bool operator==(const GUID&, const GUID&) = default;
};
using IID = GUID;
using CLSID = GUID;

// Result codes.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

// The class of the context-menu extension, in its registry text form and as a value.
inline constexpr char extension_clsid_text[] = "{799E32A8-947F-4561-A266-18E772E832BB}";
inline constexpr CLSID CLSID_BroskExtension = {
    0x799E32A8, 0x947F, 0x4561, {0xA2, 0x66, 0x18, 0xE7, 0x72, 0xE8, 0x32, 0xBB}};
// The marshaler class a free-threaded object names.
inline constexpr CLSID CLSID_InProcFreeMarshaler = {
    0x0000033A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Opaque types that appear only as pointers the library never follows.
struct IBindCtx;
struct IStream;
struct IEnumShellItems;
struct HSTRING__;
using HSTRING = HSTRING__*;

enum class TrustLevel : std::int32_t { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

// Display-name forms of a shell item.
using SIGDN = std::int32_t;
inline constexpr SIGDN SIGDN_NORMALDISPLAY = 0;
inline constexpr SIGDN SIGDN_FILESYSPATH = static_cast<SIGDN>(0x80058000u);

// Command states and flags.
using EXPCMDSTATE = DWORD;
inline constexpr EXPCMDSTATE ECS_ENABLED = 0;
inline constexpr EXPCMDSTATE ECS_DISABLED = 1;
inline constexpr EXPCMDSTATE ECS_HIDDEN = 2;
using EXPCMDFLAGS = DWORD;
inline constexpr EXPCMDFLAGS ECF_DEFAULT = 0;
inline constexpr EXPCMDFLAGS ECF_HASSUBCOMMANDS = 1;

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;
};

struct IUnknown {
  static constexpr IID iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT QueryInterface(const IID* iid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IInspectable : IUnknown {
  static constexpr IID iid = {0xAF86E2E0, 0xB12D, 0x4C6A, {0x9C, 0x5A, 0xD7, 0xAA, 0x65, 0x10, 0x1E, 0x90}};
  virtual HRESULT GetIids(ULONG* count, IID** iids) = 0;
  virtual HRESULT GetRuntimeClassName(HSTRING* name) = 0;
  virtual HRESULT GetTrustLevel(TrustLevel* level) = 0;
};

struct IAgileObject : IUnknown {
  static constexpr IID iid = {0x94EA2B94, 0xE9CC, 0x49E0, {0xC0, 0xFF, 0xEE, 0x64, 0xCA, 0x8F, 0x5B, 0x90}};
};

struct IClassFactory : IUnknown {
  static constexpr IID iid = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT CreateInstance(IUnknown* outer, const IID* iid, void** out) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

struct IMarshal : IUnknown {
  static constexpr IID iid = {0x00000003, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT GetUnmarshalClass(const IID* iid, void* object, DWORD dest_context, void* dest_context_data,
                                    DWORD flags, CLSID* clsid) = 0;
  virtual HRESULT GetMarshalSizeMax(const IID* iid, void* object, DWORD dest_context, void* dest_context_data,
                                    DWORD flags, DWORD* size) = 0;
  virtual HRESULT MarshalInterface(IStream* stream, const IID* iid, void* object, DWORD dest_context,
                                   void* dest_context_data, DWORD flags) = 0;
  virtual HRESULT UnmarshalInterface(IStream* stream, const IID* iid, void** out) = 0;
  virtual HRESULT ReleaseMarshalData(IStream* stream) = 0;
  virtual HRESULT DisconnectObject(DWORD reserved) = 0;
};

struct IWeakReference : IUnknown {
  static constexpr IID iid = {0x00000037, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  // The asked interface of the object while it lives (S_OK), else a null output and S_OK.
  virtual HRESULT Resolve(const IID* iid, IInspectable** out) = 0;
};

struct IWeakReferenceSource : IUnknown {
  static constexpr IID iid = {0x00000038, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  virtual HRESULT GetWeakReference(IWeakReference** out) = 0;
};

struct IShellItem : IUnknown {
  static constexpr IID iid = {0x43826D1E, 0xE718, 0x42EE, {0xBC, 0x55, 0xA1, 0xE2, 0x61, 0xC3, 0x7B, 0xFE}};
  virtual HRESULT BindToHandler(IBindCtx* context, const GUID* handler, const IID* iid, void** out) = 0;
  virtual HRESULT GetParent(IShellItem** out) = 0;
  // The name in the asked form, allocated with CoTaskMemAlloc; the caller frees it.
  virtual HRESULT GetDisplayName(SIGDN form, LPWSTR* name) = 0;
  virtual HRESULT GetAttributes(SFGAOF mask, SFGAOF* attributes) = 0;
  virtual HRESULT Compare(IShellItem* other, DWORD hint, int* order) = 0;
};

struct IShellItemArray : IUnknown {
  static constexpr IID iid = {0xB63EA76D, 0x1F85, 0x456F, {0xA1, 0x9C, 0x48, 0x15, 0x9E, 0xFA, 0x85, 0x8B}};
  virtual HRESULT BindToHandler(IBindCtx* context, const GUID* handler, const IID* iid, void** out) = 0;
  virtual HRESULT GetPropertyStore(std::int32_t flags, const IID* iid, void** out) = 0;
  virtual HRESULT GetPropertyDescriptionList(const PROPERTYKEY* key, const IID* iid, void** out) = 0;
  virtual HRESULT GetAttributes(std::int32_t flags, SFGAOF mask, SFGAOF* attributes) = 0;
  virtual HRESULT GetCount(DWORD* count) = 0;
  virtual HRESULT GetItemAt(DWORD index, IShellItem** item) = 0;
  virtual HRESULT EnumItems(IEnumShellItems** out) = 0;
};

struct IEnumExplorerCommand;

struct IExplorerCommand : IUnknown {
  static constexpr IID iid = {0xA08CE4D0, 0xFA25, 0x44AB, {0xB5, 0x7C, 0xC7, 0xB1, 0xC3, 0x23, 0xE0, 0xB9}};
  virtual HRESULT GetTitle(IShellItemArray* items, LPWSTR* title) = 0;
  virtual HRESULT GetIcon(IShellItemArray* items, LPWSTR* icon) = 0;
  virtual HRESULT GetToolTip(IShellItemArray* items, LPWSTR* tip) = 0;
  virtual HRESULT GetCanonicalName(GUID* name) = 0;
  virtual HRESULT GetState(IShellItemArray* items, BOOL ok_to_be_slow, EXPCMDSTATE* state) = 0;
  virtual HRESULT Invoke(IShellItemArray* items, IBindCtx* context) = 0;
  virtual HRESULT GetFlags(EXPCMDFLAGS* flags) = 0;
  virtual HRESULT EnumSubCommands(IEnumExplorerCommand** out) = 0;
};

struct IEnumExplorerCommand : IUnknown {
  static constexpr IID iid = {0xA88826F8, 0x186F, 0x4987, {0xAA, 0xDE, 0xEA, 0x0C, 0xEF, 0x8F, 0xBF, 0xE8}};
  virtual HRESULT Next(ULONG count, IExplorerCommand** commands, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumExplorerCommand** out) = 0;
};

// The two functions the library exports by name.
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();

// The task allocator's pair, as a host exports it.
using TaskMemAllocFn = void* (*)(std::size_t size);
using TaskMemFreeFn = void (*)(void* block);

}  // namespace brosk::com
