// `CIPTextEdit`: the single-line in-place editor of a table cell, with protected prefix and
// suffix, a range of accepted characters and '#'-delimited editable fields.
#pragma once

#include "inplaceedit.h"

class TRM_EXPORT CIPTextEdit : public CEdit, public CInPlaceEdit {
public:
    CIPTextEdit() = default;
    ~CIPTextEdit() override;

    INT BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) override;
    void SetProtectedMargins(INT prefix, INT suffix) override;
    void GetProtectedMargins(INT& prefix, INT& suffix) override;
    void SetCharRange(WCHAR lowest, WCHAR highest);
    // On: only the text between a pair of '#' marks can be changed.
    void SetHashFields(INT on) { m_bHashFields = on; }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* newWindow);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()

private:
    bool SelectionEditable();
    bool SelectionInsideMargins();
    CString Text() const;
    // Ends the edit with `code` by giving the focus back to the table.
    void EndWith(INT code);

    CWnd* m_pTable = nullptr;
    INT m_nPrefix = 0;
    INT m_nSuffix = 0;
    WCHAR m_chLowest = 0;
    WCHAR m_chHighest = 0xFFFF;
    INT m_bHashFields = 0;
};

// Whether the selection [start, end) of `text` lies inside one '#'-delimited field, or the text
// up to its end holds no mark after an unmarked start.
bool HashFieldEditable(LPCWSTR text, INT start, INT end);
