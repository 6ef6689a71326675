// `trmCmd`, the host command record: a plug-in fills one per command it registers, and the
// platform keeps a copy, so a record on the stack may go right after registration.
#pragma once

#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/types.h"

class trmCmd {
public:
    // The forms of command callback the plug-ins write; the record hands each the one
    // argument of Execute (an empty value when there is none).
    using Callback = void (*)(TRMVariant* argument);
    using ValueCallback = void (*)(TRMVariant argument);
    using PlainCallback = void (*)();
    using QueryCallback = bool (*)();
    // A command that may refuse: its status is Execute's (a refusal it has told the person of in
    // a box answers E_ACCESSDENIED, so the host's line fails quoting the box).
    using StatusCallback = HRESULT (*)(TRMVariant argument);

    trmCmd(Callback callback, LPCWSTR name, INT flags);
    trmCmd(ValueCallback callback, LPCWSTR name, INT flags);
    trmCmd(PlainCallback callback, LPCWSTR name, INT flags);
    trmCmd(QueryCallback callback, LPCWSTR name, INT flags);
    trmCmd(StatusCallback callback, LPCWSTR name, INT flags);
    trmCmd(const trmCmd& other) = default;
    trmCmd& operator=(const trmCmd& other) = default;

    virtual ~trmCmd() = default;
    // Calls the callback with the argument and answers 0, or the status a status callback
    // answers; E_NOTIMPL without a callback.
    virtual HRESULT Execute(TRMVariant* argument);
    // Answers false.
    virtual bool isTransparent();
    // Whether the command may run now: true unless a derived command says otherwise.
    virtual bool isAvailable();

    // The first and the last two texts are the platform's and stay empty here.
    TrmStringW m_text0;
    TrmStringW m_globalName;  // a copy of the name
    TrmStringW m_name;
    TrmStringW m_text3;
    TrmStringW m_text4;
    INT m_flags = 0;
    INT m_id = -1;

private:
    enum class Form : INT { Pointer, Value, Plain, Query, Status };

    trmCmd(Form form, LPCWSTR name, INT flags);

    Form m_form = Form::Pointer;
    union {
        Callback m_callback = nullptr;
        ValueCallback m_valueCallback;
        PlainCallback m_plainCallback;
        QueryCallback m_queryCallback;
        StatusCallback m_statusCallback;
    };
};

// The Inventor-type host's command interface: one operation, no data.
struct _trmCmd4Inv {
    virtual HRESULT Execute() = 0;

protected:
    ~_trmCmd4Inv() = default;
};
