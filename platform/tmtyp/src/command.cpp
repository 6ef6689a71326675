// The host command record.
#include "tmtyp/command.h"

// Holds one host command: its name, its flags and a callback in one of five signatures. The
// constructors that take a callback delegate to the first, which records the form, and then store
// the callback; Execute switches on the form to make the matching call. Only the status form
// returns the callback's own result.
trmCmd::trmCmd(Form form, LPCWSTR name, INT flags) : m_globalName(name), m_name(name), m_flags(flags), m_form(form) {}

trmCmd::trmCmd(Callback callback, LPCWSTR name, INT flags) : trmCmd(Form::Pointer, name, flags) {
    m_callback = callback;
}

trmCmd::trmCmd(ValueCallback callback, LPCWSTR name, INT flags) : trmCmd(Form::Value, name, flags) {
    m_valueCallback = callback;
}

trmCmd::trmCmd(PlainCallback callback, LPCWSTR name, INT flags) : trmCmd(Form::Plain, name, flags) {
    m_plainCallback = callback;
}

trmCmd::trmCmd(QueryCallback callback, LPCWSTR name, INT flags) : trmCmd(Form::Query, name, flags) {
    m_queryCallback = callback;
}

trmCmd::trmCmd(StatusCallback callback, LPCWSTR name, INT flags) : trmCmd(Form::Status, name, flags) {
    m_statusCallback = callback;
}

HRESULT trmCmd::Execute(TRMVariant* argument) {
    if (!m_callback)
        return E_NOTIMPL;
    switch (m_form) {
    case Form::Pointer:
        m_callback(argument);
        break;
    case Form::Value:
        // This form takes its argument by value, so a null pointer is turned into a default
        // variant.
        m_valueCallback(argument ? *argument : TRMVariant());
        break;
    case Form::Plain:
        m_plainCallback();
        break;
    case Form::Query:
        m_queryCallback();
        break;
    case Form::Status:
        return m_statusCallback(argument ? *argument : TRMVariant());
    }
    return S_OK;
}

bool trmCmd::isTransparent() {
    return false;
}

bool trmCmd::isAvailable() {
    return true;
}
