// BSTR allocation and the VARIANT helpers: copy, clear and conversion among the kinds offered.
#include "win/oleauto.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "win/text.h"

namespace {

// A BSTR points just past a 4-byte byte count; the text is terminated after its length.
constexpr std::size_t kPrefix = sizeof(DWORD);

bool IsText(const VARIANT& value) {
    return value.vt == VT_BSTR;
}

// Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 becomes "0.3". The longest
// result, with sign, point and exponent, stays well within 32 characters.
std::u16string NumberText(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", number);
    return trm::FromUtf8(text);
}

// The whole text as a number, blanks around it allowed.
bool ParseNumber(BSTR text, double& number) {
    const std::string narrow = trm::ToUtf8(trm::View(text));
    const char* start = narrow.c_str();
    char* end = nullptr;
    number = std::strtod(start, &end);
    // No digits were consumed, as with empty or blank text, which is therefore a mismatch and not
    // zero.
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    // Anything left after the blanks fails the whole text: "12 " is 12, "12 kg" is refused. The
    // finite check turns away "inf", "nan" and overflows such as "1e999".
    return *end == '\0' && std::isfinite(number);
}

// On failure `number` may already hold a partial value, 12 for "12 kg", so callers must go by the
// result code.
HRESULT ToDouble(const VARIANT& source, double& number) {
    switch (source.vt) {
    case VT_EMPTY: number = 0; return S_OK;
    case VT_I4: number = source.lVal; return S_OK;
    case VT_R8: number = source.dblVal; return S_OK;
    // True counts as -1, the numeric value of VARIANT_TRUE, whatever non-zero value is stored.
    case VT_BOOL: number = source.boolVal ? -1 : 0; return S_OK;
    case VT_BSTR: return ParseNumber(source.bstrVal, number) ? S_OK : DISP_E_TYPEMISMATCH;
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT ToText(const VARIANT& source, std::u16string& text) {
    switch (source.vt) {
    case VT_EMPTY: text.clear(); return S_OK;
    case VT_I4: text = trm::FromUtf8(std::to_string(source.lVal)); return S_OK;
    case VT_R8: text = NumberText(source.dblVal); return S_OK;
    case VT_BOOL: text = source.boolVal ? u"True" : u"False"; return S_OK;
    // Takes the stored length, so zeros inside the text are kept.
    case VT_BSTR: text.assign(source.bstrVal, SysStringLen(source.bstrVal)); return S_OK;
    default: return DISP_E_TYPEMISMATCH;
    }
}

// The two words ToText writes are matched exactly, case included. Other text must be a number: "0"
// is false, "2" is true, "yes" is a mismatch.
HRESULT ToBool(const VARIANT& source, bool& flag) {
    if (IsText(source)) {
        const std::u16string_view text = trm::View(source.bstrVal);
        if (text == u"True" || text == u"False") {
            flag = text == u"True";
            return S_OK;
        }
    }
    double number = 0;
    const HRESULT hr = ToDouble(source, number);
    flag = number != 0;
    return hr;
}

// `result` is overwritten without being released, so it must own nothing on entry. On failure it
// holds no string or interface, so VariantClear can still be called on it.
HRESULT Convert(const VARIANT& source, VARTYPE type, VARIANT& result) {
    VariantInit(&result);
    result.vt = type;
    double number = 0;
    HRESULT hr = S_OK;
    switch (type) {
    case VT_EMPTY: return S_OK;
    case VT_R8: return ToDouble(source, result.dblVal);
    case VT_I4:
        hr = ToDouble(source, number);
        if (FAILED(hr))
            return hr;
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
        // Rounding precedes the range check, so 2147483647.4 still fits while 2147483647.5
        // overflows.
        number = std::nearbyint(number);
        if (number < std::numeric_limits<LONG>::min() || number > std::numeric_limits<LONG>::max())
            return DISP_E_OVERFLOW;
        result.lVal = static_cast<LONG>(number);
        return S_OK;
    case VT_BOOL: {
        bool flag = false;
        hr = ToBool(source, flag);
        result.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
        return hr;
    }
    case VT_BSTR: {
        std::u16string text;
        hr = ToText(source, text);
        if (FAILED(hr))
            return hr;
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return result.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    default: return DISP_E_BADVARTYPE;
    }
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
    return SysAllocStringLen(text, static_cast<UINT>(trm::StrLen(text)));
}

// `length` counts characters without the terminator: "abc" takes 4 + 4 * 2 = 12 bytes, with 6 in
// the prefix. With a null `text` only the terminator is set, and the caller fills in the
// characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    auto* block = static_cast<char*>(std::malloc(kPrefix + (std::size_t{length} + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD bytes = length * static_cast<DWORD>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, kPrefix);
    auto* result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, length * sizeof(OLECHAR));
    result[length] = u'\0';
    return result;
}

// Steps back to the address malloc returned, so only strings allocated by the functions above may
// be passed.
void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<char*>(text) - kPrefix);
}

// Reads the prefix and does not look for a terminator; a null string has length 0, like an empty
// one.
UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    DWORD bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(text) - kPrefix, kPrefix);
    return bytes / sizeof(OLECHAR);
}

// Releases nothing, so a value that still owns a string or interface needs VariantClear instead.
void VariantInit(VARIANTARG* value) {
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value) {
    if (!value)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal)
        value->punkVal->Release();
    // Resetting to VT_EMPTY makes a second clear harmless.
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    if (!destination || !source)
        return E_INVALIDARG;
    if (destination == source)
        return S_OK;
    // The duplicate is finished before the destination is touched, so a failed allocation leaves
    // the destination as it was.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
        // The new reference is taken before the destination drops its own; if both hold the same
        // object, its count cannot reach zero in between.
        source->punkVal->AddRef();
    }
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}

// Converting into a separate `result` lets destination and source be the same variant, and a
// failed conversion leaves the destination unchanged.
HRESULT VariantChangeType(VARIANTARG* destination, const VARIANTARG* source, USHORT, VARTYPE type) {
    if (!destination || !source)
        return E_INVALIDARG;
    VARIANT result;
    const HRESULT hr = Convert(*source, type, result);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    // The old value can go only now, since with a shared variant it was the conversion's input.
    VariantClear(destination);
    *destination = result;
    return S_OK;
}
