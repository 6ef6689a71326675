// `CIPComboEdit`: the drop-down list in-place editor of a table cell, optionally with an edit
// field that completes typed text from the list.
#pragma once

#include "inplaceedit.h"
#include "trmtempl.h"
#include "utb/trmstring.h"

class TRM_EXPORT CIPComboEdit : public CComboBox, public CInPlaceEdit {
public:
    // Values are kept in buffers of this many characters, the terminator included.
    static constexpr INT kValueBuffer = 200;

    CIPComboEdit() = default;
    ~CIPComboEdit() override;

    INT BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) override;
    // On: a sorted drop-down whose edit field takes any text.
    void SetEditable(INT on) { m_bEditable = on; }
    void SetValueList(const LPCWSTR* values, INT count);
    void SetValueList(const TrmArray<TrmStringW>& values);
    INT GetValueCount() const { return m_values.GetSize(); }
    TrmStringW GetValueAt(INT index) const { return m_values.GetAt(index); }

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKillFocus(CWnd* newWindow);
    void OnComboKillFocus();
    void OnEditUpdate();
    DECLARE_MESSAGE_MAP()

private:
    void AddValues(LPCWSTR text);
    // Reads the final text, closes the window and reports to the table.
    void Finish();
    // Returns true for Tab, Enter and Escape, which end the edit.
    bool EndOnKey(UINT key);

    TrmArray<TrmStringW> m_values;
    INT m_bEditable = 0;
    bool m_bDeleting = false;
    CWnd* m_pTable = nullptr;
};
