// The text converter (class and interface {00000001-0007-AAAA-AAAA-050B00000000}), made through
// the object manager: it composes one text at a time in the platform's formatted-text form and
// turns formatted text back into plain text.
//
// The formatted form (tmtyp/formattedtext.h): plain characters, "\\" for a backslash,
// "\U+XXXX" for the character of that code (the way callers write Greek letters), underlined
// runs and stacked text "\S<upper>^<lower>;" (a subscript is stacked text with an empty upper
// part). Composing logs under the source "textconv".
#pragma once

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

inline constexpr CLSID CLSID_TmTextConverter = trmMakeClassId(0x1, 0x0007);
inline constexpr IID IID_ITmTextConverter = CLSID_TmTextConverter;

class ITmTextConverter : public ITmObject {
public:
    static constexpr IID kIid = IID_ITmTextConverter;

    // The composed text.
    virtual HRESULT getText(TrmStringW& text) = 0;
    // A new composition starting with the main text (already in the formatted form).
    virtual HRESULT setText(LPCWSTR text) = 0;
    // The same for a main text set by its second operation.
    virtual HRESULT setText2(LPCWSTR text) = 0;
    virtual HRESULT addSubscript(LPCWSTR text) = 0;
    virtual HRESULT addTolerance(LPCWSTR upper, LPCWSTR lower, INT reserved) = 0;
    // A formatted text to read back as plain text.
    virtual HRESULT setFormattedText(LPCWSTR text) = 0;
    // The plain text: escapes resolved, stacked parts written one after the other with a
    // blank between two non-empty parts.
    virtual HRESULT getPlainText(TrmStringW& text) = 0;
};
