// VxFtEdit: the formatted-text edit, a rich edit that builds the platform's formatted texts
// (as drawing-table cells show them): plain runs, underlined runs and stacked two-level
// elements.
//
// The formatted form: plain characters with "\\" for a backslash; "\L" ... "\l" around an
// underlined run; "\S<upper>^<lower>;" for a stacked element, whose parts escape "\", "^"
// and ";" with a backslash.
#pragma once

#include <string>
#include <vector>

#include "utb/trmstring.h"
#include "win/afxwin.h"

class VxFtEdit : public CWnd {
public:
    // A rich edit child of `parent` (ES_MULTILINE as the caller's style asks).
    BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);

    // Removes all text; the next text has the default (plain) format.
    void Reset();
    void InsertText(LPCWSTR text, BOOL underline = FALSE);
    void InsertStacked(LPCWSTR upper, LPCWSTR lower);

    TrmStringW GetFormattedText() const;
    // Replaces the content; FALSE (and an empty control) for a text that is not well formed.
    BOOL LoadFormattedText(LPCWSTR text);
    // The first stacked element: the plain text ahead of it and its two parts; FALSE without one.
    BOOL FindStacked(TrmStringW& before, TrmStringW& upper, TrmStringW& lower) const;
    // The text as shown: stacked parts one after the other, a blank between two non-empty ones.
    TrmStringW GetPlainText() const;

private:
    struct Element {
        bool stacked = false;
        bool underline = false;
        std::u16string text;   // a run, or the upper part
        std::u16string lower;  // the lower part
    };

    void ShowText();

    std::vector<Element> m_elements;
};
