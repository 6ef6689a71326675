// The COM support classes: owning BSTR and VARIANT wrappers, the raised automation error and
// the per-thread error information a server leaves for it.
#include "win/comdef.h"

#include <cstdio>

#include "win/strings.h"
#include "win/text.h"

namespace {

struct ErrorInfo {
    std::u16string source;
    std::u16string description;
};

// Each thread has its own, so an error raised on one thread does not pick up a description left by
// another.
thread_local ErrorInfo tErrorInfo;

struct KnownMessage {
    HRESULT hr;
    const char16_t* text;
};

constexpr KnownMessage kMessages[] = {
    {S_OK, u"The operation completed successfully."},
    {E_FAIL, u"Unspecified error"},
    {E_UNEXPECTED, u"Catastrophic failure"},
    {E_NOTIMPL, u"Not implemented"},
    {E_NOINTERFACE, u"No such interface supported"},
    {E_POINTER, u"Invalid pointer"},
    {E_INVALIDARG, u"The parameter is incorrect."},
    {E_OUTOFMEMORY, u"Not enough memory resources are available to complete this operation."},
    {E_ACCESSDENIED, u"Access is denied."},
    {REGDB_E_CLASSNOTREG, u"Class not registered"},
    {CO_E_CLASSSTRING, u"Invalid class string"},
    {DISP_E_TYPEMISMATCH, u"Type mismatch."},
    {DISP_E_OVERFLOW, u"Out of present range."},
    {DISP_E_BADINDEX, u"Invalid index."},
    {DISP_E_EXCEPTION, u"Exception occurred."},
    {DISP_E_PARAMNOTFOUND, u"Parameter not found."},
};

// Only failure codes throw; S_FALSE and other success codes pass.
void CheckConversion(HRESULT hr) {
    if (FAILED(hr))
        _com_issue_error(hr);
}

}  // namespace

// ---- _bstr_t ----

_bstr_t::_bstr_t(const OLECHAR* text) : m_text(text ? SysAllocString(text) : nullptr) {}

_bstr_t::_bstr_t(const char* text) {
    if (!text)
        return;
    const std::u16string wide = trm::FromCodePage(CP_ACP, text);
    m_text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

_bstr_t::_bstr_t(const _bstr_t& other) : m_text(other.copy()) {}

// The source gives up its pointer, otherwise both destructors would free the same BSTR.
_bstr_t::_bstr_t(_bstr_t&& other) noexcept : m_text(other.m_text) {
    other.m_text = nullptr;
}

// With `copy` the text is duplicated by its stored length, so embedded nulls survive. Without it
// the object takes over the caller's BSTR and will free it.
_bstr_t::_bstr_t(BSTR text, bool copy) : m_text(copy && text ? SysAllocStringLen(text, SysStringLen(text)) : text) {}

_bstr_t::~_bstr_t() {
    SysFreeString(m_text);
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other) {
    if (this != &other)
        Assign(other.copy());
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept {
    // Assigning an object to itself would free the text and then null the pointer, losing the
    // value.
    if (this != &other) {
        Assign(other.m_text);
        other.m_text = nullptr;
    }
    return *this;
}

_bstr_t& _bstr_t::operator+=(const _bstr_t& other) {
    // The joined text is built apart before Assign frees the old one, so appending an object to
    // itself works: "AB" becomes "ABAB".
    std::u16string joined(View());
    joined += other.View();
    Assign(SysAllocStringLen(joined.data(), static_cast<UINT>(joined.size())));
    return *this;
}

// The narrow text lives in the object, so the pointer lasts only until the next conversion, a
// change of the value or the object's end. A null BSTR gives a null pointer.
_bstr_t::operator const char*() const {
    if (!m_text)
        return nullptr;
    m_ansi = trm::ToCodePage(CP_ACP, View());
    return m_ansi.c_str();
}

bool _bstr_t::operator==(const _bstr_t& other) const {
    return View() == other.View();
}

BSTR* _bstr_t::GetAddress() {
    // The old text is freed first, because whoever receives the address overwrites the pointer
    // without freeing it.
    Assign(nullptr);
    return &m_text;
}

BSTR _bstr_t::copy() const {
    return m_text ? SysAllocStringLen(m_text, length()) : nullptr;
}

// Takes ownership without copying. The text must not be the one already held, since Assign frees
// that first.
void _bstr_t::Attach(BSTR text) {
    Assign(text);
}

// Ownership passes to the caller, who must release the text with SysFreeString.
BSTR _bstr_t::Detach() {
    BSTR text = m_text;
    m_text = nullptr;
    return text;
}

void _bstr_t::Assign(BSTR text) {
    SysFreeString(m_text);
    m_text = text;
    // The narrow copy belongs to the old text and goes with it.
    m_ansi.clear();
}

// ---- _variant_t ----

_variant_t::_variant_t() {
    // The other constructors delegate here first, so the variant is a valid empty one before they
    // fill it, and the destructor still runs if a later step throws.
    VariantInit(this);
}

_variant_t::_variant_t(const VARIANT& value) : _variant_t() {
    CheckConversion(VariantCopy(this, &value));
}

_variant_t::_variant_t(const _variant_t& value) : _variant_t(static_cast<const VARIANT&>(value)) {}

// Only VT_ERROR selects another representation; with any other `type` the value is stored as
// VT_I4.
_variant_t::_variant_t(LONG value, VARTYPE type) : _variant_t() {
    if (type == VT_ERROR) {
        vt = VT_ERROR;
        scode = value;
        return;
    }
    vt = VT_I4;
    lVal = value;
}

_variant_t::_variant_t(double value) : _variant_t() {
    vt = VT_R8;
    dblVal = value;
}

_variant_t::_variant_t(bool value) : _variant_t() {
    vt = VT_BOOL;
    // VARIANT_TRUE is -1, so storing the plain bool's 1 would fail comparisons with it.
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(const OLECHAR* text) : _variant_t(_bstr_t(text)) {}

_variant_t::_variant_t(const char* text) : _variant_t(_bstr_t(text)) {}

_variant_t::_variant_t(const _bstr_t& text) : _variant_t() {
    vt = VT_BSTR;
    bstrVal = text.copy();
}

// The variant holds its own reference, which VariantClear releases. A null object still gives
// VT_DISPATCH, with a null pointer.
_variant_t::_variant_t(IDispatch* object) : _variant_t() {
    vt = VT_DISPATCH;
    pdispVal = object;
    if (object)
        object->AddRef();
}

_variant_t::~_variant_t() {
    VariantClear(this);
}

_variant_t& _variant_t::operator=(const VARIANT& value) {
    CheckConversion(VariantCopy(this, &value));
    return *this;
}

_variant_t& _variant_t::operator=(const _variant_t& value) {
    return *this = static_cast<const VARIANT&>(value);
}

// The conversion goes into a temporary, leaving this variant unchanged; a value that cannot be
// converted throws _com_error. The other conversion operators work the same way.
_variant_t::operator LONG() const {
    _variant_t copy;
    copy.ChangeType(VT_I4, this);
    return copy.lVal;
}

_variant_t::operator double() const {
    _variant_t copy;
    copy.ChangeType(VT_R8, this);
    return copy.dblVal;
}

_variant_t::operator bool() const {
    _variant_t copy;
    copy.ChangeType(VT_BOOL, this);
    return copy.boolVal != VARIANT_FALSE;
}

_variant_t::operator _bstr_t() const {
    _variant_t copy;
    copy.ChangeType(VT_BSTR, this);
    // Duplicated because the temporary frees its own BSTR on return.
    return _bstr_t(copy.bstrVal, true);
}

void _variant_t::Clear() {
    VariantClear(this);
}

// Without a source the variant is converted in place.
void _variant_t::ChangeType(VARTYPE type, const _variant_t* source) {
    CheckConversion(VariantChangeType(this, source ? source : this, 0, type));
}

void _variant_t::Attach(VARIANT& value) {
    VariantClear(this);
    static_cast<VARIANT&>(*this) = value;
    // The contents were moved bit by bit, so the source is emptied to leave a single owner.
    VariantInit(&value);
}

VARIANT _variant_t::Detach() {
    VARIANT value = *this;
    // VariantInit, not VariantClear: the returned copy now owns the contents, and clearing would
    // free them under the caller.
    VariantInit(this);
    return value;
}

// ---- _com_error ----

_com_error::_com_error(HRESULT hr, std::u16string source, std::u16string description)
    : m_hr(hr), m_source(std::move(source)), m_description(std::move(description)) {}

// The text is found or formatted once and kept in m_message, so the pointer stays good as long as
// the error object does. Codes not in the table are shown as eight hex digits, so 0x80001234 reads
// "Unknown error 0x80001234".
const OLECHAR* _com_error::ErrorMessage() const {
    if (!m_message.empty())
        return m_message.c_str();
    for (const KnownMessage& known : kMessages) {
        if (known.hr == m_hr)
            return (m_message = known.text).c_str();
    }
    char text[40];
    std::snprintf(text, sizeof text, "Unknown error 0x%08X", static_cast<unsigned>(m_hr));
    m_message = trm::FromUtf8(text);
    return m_message.c_str();
}

void _com_issue_error(HRESULT hr) {
    throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, IUnknown*, REFIID) {
    // Taken out and cleared before the throw, so a later error on this thread does not repeat this
    // one's source and description.
    ErrorInfo info = std::move(tErrorInfo);
    trm::ClearComErrorInfo();
    throw _com_error(hr, std::move(info.source), std::move(info.description));
}

namespace trm {

void SetComErrorInfo(std::u16string_view source, std::u16string_view description) {
    tErrorInfo = {std::u16string(source), std::u16string(description)};
}

void ClearComErrorInfo() {
    tErrorInfo = {};
}

}  // namespace trm
