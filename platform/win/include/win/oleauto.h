// Automation values: BSTR, the length-prefixed wide text of automation calls, and a VARIANT of
// the kinds the plug-ins pass to and get back from automation servers (empty, 32-bit integer,
// double, boolean, text, an object, and the error value that marks an omitted argument).
#pragma once

#include "win/com.h"
#include "win/errors.h"
#include "win/types.h"

using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using SCODE = LONG;
using DATE = double;

#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_UNKNOWN = 13,
};

#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006))
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003))
#define DISP_E_PARAMNOTFOUND (static_cast<HRESULT>(0x80020004))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005))
#define DISP_E_EXCEPTION (static_cast<HRESULT>(0x80020009))
#define DISP_E_OVERFLOW (static_cast<HRESULT>(0x8002000A))
#define DISP_E_BADINDEX (static_cast<HRESULT>(0x8002000B))
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008))

// The late-bound automation interface. Servers here are reached through typed classes, so it
// adds no slot of its own; it marks a VARIANT's object as an automation object.
struct IDispatch : IUnknown {
protected:
    ~IDispatch() = default;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SCODE scode;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// A null text allocates an empty string; the result is null only when memory runs out.
BSTR SysAllocString(const OLECHAR* text);
// `length` characters of `text` (a null text leaves them uninitialised), terminated.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
// The stored length in characters; 0 for a null BSTR.
UINT SysStringLen(BSTR text);

void VariantInit(VARIANTARG* value);
// Frees the text or releases the object it holds; VT_EMPTY afterwards.
HRESULT VariantClear(VARIANTARG* value);
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
// Conversions among VT_EMPTY, VT_I4, VT_R8, VT_BOOL and VT_BSTR. Texts of numbers use "." as the
// decimal point; "True" and "False" are the texts of booleans. A text that is not a number, a
// number out of range of VT_I4 and any other kind fail with DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW. `destination` may be `source`.
HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT flags, VARTYPE type);
