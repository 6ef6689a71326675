// COleVariant and COleDispatchException, the error report of an automation server's failure.
#include "win/afxdisp.h"

#include "win/msgbox.h"

namespace {

// The framework's text for a failure that came without a description.
constexpr const WCHAR* kNoDescription = u"An unexpected error occurred in an automation call.";

// Turns a failed call into an exception with no source or description. Success codes other than
// S_OK pass.
void CheckVariant(HRESULT hr) {
    if (FAILED(hr))
        AfxThrowOleDispatchException(hr, nullptr, nullptr);
}

}  // namespace

// ---- COleVariant ----

COleVariant::COleVariant() {
    VariantInit(this);
}

// The variant must be initialised before VariantCopy, which first clears its destination. A throw
// in the body still runs the destructor, because the delegated constructor has finished.
COleVariant::COleVariant(const VARIANT& value) : COleVariant() {
    CheckVariant(VariantCopy(this, &value));
}

COleVariant::COleVariant(const COleVariant& value) : COleVariant(static_cast<const VARIANT&>(value)) {}

COleVariant::COleVariant(const WCHAR* text) : COleVariant() {
    vt = VT_BSTR;
    bstrVal = SysAllocString(text);
}

// Copies by length, so embedded null characters survive, unlike in the constructor above.
COleVariant::COleVariant(const CString& text) : COleVariant() {
    vt = VT_BSTR;
    bstrVal = SysAllocStringLen(text.GetString(), static_cast<UINT>(text.GetLength()));
}

// Only VT_ERROR is honoured; any other type, VT_BOOL for example, is stored as VT_I4.
COleVariant::COleVariant(LONG value, VARTYPE type) : COleVariant() {
    vt = type == VT_ERROR ? VT_ERROR : VT_I4;
    lVal = value;
}

COleVariant::COleVariant(double value) : COleVariant() {
    vt = VT_R8;
    dblVal = value;
}

COleVariant::~COleVariant() {
    VariantClear(this);
}

COleVariant& COleVariant::operator=(const VARIANT& value) {
    CheckVariant(VariantCopy(this, &value));
    return *this;
}

COleVariant& COleVariant::operator=(const COleVariant& value) {
    // Without the cast this operator would call itself endlessly.
    return *this = static_cast<const VARIANT&>(value);
}

void COleVariant::Clear() {
    VariantClear(this);
}

// With no source the value is converted in place.
void COleVariant::ChangeType(VARTYPE type, const VARIANT* source) {
    CheckVariant(VariantChangeType(this, source ? source : this, 0, type));
}

// ---- COleDispatchException ----

COleDispatchException::COleDispatchException(const WCHAR* description, UINT helpId, WORD code)
    : m_wCode(code), m_scError(0), m_strDescription(description), m_dwHelpContext(helpId) {}

// The description comes first, then the caller's message, then the fixed text. In the first two
// cases an exclamation icon is added only if type names no icon: MB_OK gains one, MB_ICONSTOP
// stays.
int COleDispatchException::ReportError(UINT type, UINT messageId) {
    if (!m_strDescription.IsEmpty())
        return AfxMessageBox(m_strDescription, type | ((type & MB_ICONMASK) ? 0 : MB_ICONEXCLAMATION));
    if (messageId)
        return AfxMessageBox(messageId, type | ((type & MB_ICONMASK) ? 0 : MB_ICONEXCLAMATION));
    return AfxMessageBox(kNoDescription, type | MB_ICONEXCLAMATION);
}

void AfxThrowOleDispatchException(WORD code, const WCHAR* description, UINT helpId) {
    throw new COleDispatchException(description, helpId, code);
}

// The exception is thrown by pointer, so whoever catches it must dispose of it. The code stays 0
// here; m_scError carries the failure.
void AfxThrowOleDispatchException(SCODE error, const WCHAR* source, const WCHAR* description) {
    auto* exception = new COleDispatchException(description, 0, 0);
    exception->m_scError = error;
    exception->m_strSource = source;
    throw exception;
}
