// COM basics: GUIDs, IUnknown, task memory, and creation of objects by ProgID. The classes
// behind the ProgIDs ("ADODB.Connection", "Microsoft.xmldom", "Excel.Application") are
// registered by the platform modules that implement them.
#pragma once

#include <functional>
#include <string_view>

#include "win/errors.h"
#include "win/types.h"

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
    bool operator==(const GUID&) const = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;
using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b;
}
inline bool IsEqualIID(REFIID a, REFIID b) {
    return a == b;
}
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return a == b;
}

// Slot order QueryInterface, AddRef, Release. No virtual destructor, so that an interface's
// table holds exactly its documented slots; objects delete themselves in Release.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

protected:
    ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// A random (version 4) GUID.
HRESULT CoCreateGuid(GUID* guid);
// Reads the braced registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either
// case); other text fails with CO_E_CLASSSTRING and leaves the null GUID. A null text is the
// null GUID.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
// The braced form in upper case, 38 characters, in task memory the caller frees.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);

LPVOID CoTaskMemAlloc(SIZE_T size);
void CoTaskMemFree(LPVOID block);

// Counted per thread: the first call answers S_OK, a nested one S_FALSE. Creation does not
// demand it: the host has COM running on its user-interface thread before any plug-in loads.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// An unknown ProgID fails with CO_E_CLASSSTRING; ProgIDs are matched case-insensitively.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// Any server context is accepted. Unknown class: REGDB_E_CLASSNOTREG; an outer object:
// CLASS_E_NOAGGREGATION. Logged under the source "com" as "CoCreateInstance <ProgID>".
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);

namespace trm {

// Makes a new object and hands out its interface `iid` (or fails like QueryInterface).
using ClassFactory = std::function<HRESULT(REFIID iid, void** object)>;

// Registering a ProgID again replaces its class and factory.
void RegisterProgId(std::u16string_view progId, const CLSID& clsid, ClassFactory factory);
// Tests take a class away to provoke "not installed" paths; ResetPlatform puts it back.
bool HideProgId(std::u16string_view progId);
bool RestoreProgId(std::u16string_view progId);

// CoInitialize calls not yet balanced by CoUninitialize on this thread.
int ComInitCount();

}  // namespace trm
