// The compiler's COM support classes: _bstr_t and _variant_t (owning wrappers of BSTR and
// VARIANT), _com_error (a failed automation call raised as a C++ exception, with its code, the
// code's message, and the source and description the server gave) and _com_ptr_t (an owning
// interface pointer that can create its object by ProgID).
//
// A server tells why a call failed with trm::SetComErrorInfo before it returns the failing
// code; _com_issue_errorex picks that up, so the catcher sees the server's own words.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "win/oleauto.h"

class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const OLECHAR* text);
    // From the ANSI code page (Windows-1251).
    _bstr_t(const char* text);
    _bstr_t(const _bstr_t& other);
    _bstr_t(_bstr_t&& other) noexcept;
    // Takes `text` over when `copy` is false.
    _bstr_t(BSTR text, bool copy);
    ~_bstr_t();

    _bstr_t& operator=(const _bstr_t& other);
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator+=(const _bstr_t& other);

    operator const OLECHAR*() const { return m_text; }
    // The text in the ANSI code page; lives as long as this text is unchanged.
    operator const char*() const;
    bool operator!() const { return !m_text; }
    bool operator==(const _bstr_t& other) const;

    UINT length() const { return SysStringLen(m_text); }
    BSTR GetBSTR() const { return m_text; }
    // Empties this text and hands out its slot, so that a call can fill it.
    BSTR* GetAddress();
    BSTR copy() const;
    void Attach(BSTR text);
    BSTR Detach();
    std::u16string_view View() const { return {m_text ? m_text : u"", length()}; }

private:
    void Assign(BSTR text);

    BSTR m_text = nullptr;
    mutable std::string m_ansi;
};

class _variant_t : public VARIANT {
public:
    _variant_t();
    _variant_t(const VARIANT& value);
    _variant_t(const _variant_t& value);
    // VT_I4, or VT_ERROR when `type` says so (an omitted argument is DISP_E_PARAMNOTFOUND).
    _variant_t(LONG value, VARTYPE type = VT_I4);
    // A literal such as 1L: the value as VT_I4, as the compiler's 32-bit long is.
    _variant_t(long value) : _variant_t(static_cast<LONG>(value)) {}
    _variant_t(double value);
    _variant_t(bool value);
    _variant_t(const OLECHAR* text);
    _variant_t(const char* text);
    _variant_t(const _bstr_t& text);
    // Holds `object` with a reference of its own.
    _variant_t(IDispatch* object);
    ~_variant_t();

    _variant_t& operator=(const VARIANT& value);
    _variant_t& operator=(const _variant_t& value);

    // Conversions raise _com_error when the value cannot be had as that kind.
    operator LONG() const;
    operator double() const;
    operator bool() const;
    operator _bstr_t() const;

    void Clear();
    // Converts in place (or into a copy of `source`); raises _com_error on failure.
    void ChangeType(VARTYPE type, const _variant_t* source = nullptr);
    void Attach(VARIANT& value);
    VARIANT Detach();
};

class _com_error {
public:
    explicit _com_error(HRESULT hr, std::u16string source = {}, std::u16string description = {});

    HRESULT Error() const { return m_hr; }
    // The system's text for the code ("Unspecified error", ...; "Unknown error 0x%08X" else).
    const OLECHAR* ErrorMessage() const;
    _bstr_t Source() const { return m_source.empty() ? _bstr_t() : _bstr_t(m_source.c_str()); }
    _bstr_t Description() const { return m_description.empty() ? _bstr_t() : _bstr_t(m_description.c_str()); }

private:
    HRESULT m_hr;
    std::u16string m_source;
    std::u16string m_description;
    mutable std::u16string m_message;
};

// Raises the code alone.
[[noreturn]] void _com_issue_error(HRESULT hr);
// Raises the code with the source and description the server left for this thread.
[[noreturn]] void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid);

namespace trm {

// What a server says about the failure it is about to return; the next _com_issue_errorex on
// this thread takes it (and clears it).
void SetComErrorInfo(std::u16string_view source, std::u16string_view description);
void ClearComErrorInfo();

}  // namespace trm

// Owning pointer to interface I, which names its id as `I::iid`.
template <class I>
class _com_ptr_t {
public:
    _com_ptr_t() = default;
    _com_ptr_t(std::nullptr_t) {}
    // Takes one reference of its own.
    _com_ptr_t(I* object) : m_object(object) {
        if (m_object)
            m_object->AddRef();
    }
    _com_ptr_t(const _com_ptr_t& other) : _com_ptr_t(other.m_object) {}
    _com_ptr_t(_com_ptr_t&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~_com_ptr_t() { Release(); }

    _com_ptr_t& operator=(_com_ptr_t other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }

    // Any server context; CO_E_CLASSSTRING for an unknown ProgID.
    HRESULT CreateInstance(const OLECHAR* progId, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
        Release();
        CLSID clsid{};
        const HRESULT hr = CLSIDFromProgID(progId, &clsid);
        if (FAILED(hr))
            return hr;
        return CoCreateInstance(clsid, outer, context, I::iid, reinterpret_cast<void**>(&m_object));
    }
    void Release() {
        if (m_object)
            m_object->Release();
        m_object = nullptr;
    }
    // Takes over a reference the caller owns.
    void Attach(I* object) {
        Release();
        m_object = object;
    }
    I* Detach() {
        I* object = m_object;
        m_object = nullptr;
        return object;
    }
    // Empties the pointer and hands out its slot, so that a call can fill it.
    I** operator&() {
        Release();
        return &m_object;
    }

    I* operator->() const {
        if (!m_object)
            _com_issue_error(E_POINTER);
        return m_object;
    }
    I* GetInterfacePtr() const { return m_object; }
    operator I*() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    I* m_object = nullptr;
};
