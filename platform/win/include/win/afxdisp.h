// The framework's automation classes: COleVariant (a VARIANT that frees what it holds) and
// COleDispatchException, the error an automation server raises through a typed class; the
// catcher shows it with ReportError and ends it with Delete().
#pragma once

#include "win/afxstr.h"
#include "win/afxwin.h"
#include "win/oleauto.h"

class COleVariant : public VARIANT {
public:
    COleVariant();
    COleVariant(const VARIANT& value);
    COleVariant(const COleVariant& value);
    COleVariant(const WCHAR* text);
    COleVariant(const CString& text);
    // VT_I4, or VT_ERROR when `type` says so (an omitted argument is DISP_E_PARAMNOTFOUND).
    COleVariant(LONG value, VARTYPE type = VT_I4);
    // A literal such as 1L: the value as VT_I4, as the framework's 32-bit long is.
    COleVariant(long value) : COleVariant(static_cast<LONG>(value)) {}
    COleVariant(double value);
    ~COleVariant();

    COleVariant& operator=(const VARIANT& value);
    COleVariant& operator=(const COleVariant& value);

    void Clear();
    // Converts in place (or into a copy of `source`); a failure raises COleDispatchException.
    void ChangeType(VARTYPE type, const VARIANT* source = nullptr);
    operator LPVARIANT() { return this; }
};

class COleDispatchException : public CException {
public:
    COleDispatchException(const WCHAR* description, UINT helpId, WORD code);

    // The description in a message box through the user driver, with the icon of an error
    // unless `type` brings its own; `messageId` names a string to show when there is no
    // description. Answers the button.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);

    WORD m_wCode;
    SCODE m_scError;
    CString m_strSource;
    CString m_strDescription;
    CString m_strHelpFile;
    DWORD m_dwHelpContext;
};

// Raised as a pointer, as every framework exception.
[[noreturn]] void AfxThrowOleDispatchException(WORD code, const WCHAR* description, UINT helpId = 0);
// The same for a server that knows its failing code and its name.
[[noreturn]] void AfxThrowOleDispatchException(SCODE error, const WCHAR* source, const WCHAR* description);
