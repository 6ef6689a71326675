// The list cell editor: a combo box over the cell, filled from the value list, that reports the
// chosen or typed text to the table when it loses the focus.
#include "ipcomboedit.h"

#include "win/controls.h"
#include "win/window.h"

namespace {

constexpr INT kValueLimit = CIPComboEdit::kValueBuffer - 1;
// The dropped list shows about this many items.
constexpr INT kDroppedItems = 10;

TrmStringW CutValue(LPCWSTR value) {
    const TrmStringW text(value ? value : u"");
    return text.GetLength() > kValueLimit ? TrmStringW(text.GetString(), kValueLimit) : text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CIPComboEdit, CComboBox)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnComboKillFocus)
    ON_CONTROL_REFLECT(CBN_EDITUPDATE, OnEditUpdate)
END_MESSAGE_MAP()

CIPComboEdit::~CIPComboEdit() {
    if (m_hWnd)
        DestroyWindow();
}

void CIPComboEdit::SetValueList(const LPCWSTR* values, INT count) {
    m_values.RemoveAll();
    for (INT i = 0; i < count; ++i)
        m_values.Add(CutValue(values[i]));
}

void CIPComboEdit::SetValueList(const TrmArray<TrmStringW>& values) {
    m_values.RemoveAll();
    for (INT i = 0; i < values.GetSize(); ++i)
        m_values.Add(CutValue(values.GetAt(i).GetString()));
}

INT CIPComboEdit::BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) {
    CRect rect(cell);
    rect.right += 2;
    const int itemHeight = rect.Height() - 2;
    rect.top -= 3;
    rect.bottom += kDroppedItems * itemHeight;
    m_pTable = table;
    if (m_hWnd)
        DestroyWindow();
    const DWORD style = m_bEditable
                            ? WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT
                            : WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
    Create(style, rect, table, 0);
    SetExtendedUI(TRUE);
    SetItemHeight(0, static_cast<UINT>(itemHeight));
    SetFont(table->GetFont());
    SetFocus();
    AddValues(text);
    // The key that started the edit lands in the new window as if typed there.
    ReplayKey(key);
    m_nItemData = static_cast<INT>(itemData);
    m_nEndCode = kEditCommit;
    return 1;
}

void CIPComboEdit::AddValues(LPCWSTR text) {
    const TrmStringW cellText(text ? text : u"");
    for (INT i = 0; i < m_values.GetSize(); ++i)
        SetItemData(AddString(m_values.GetAt(i).GetString()), static_cast<DWORD_PTR>(i));
    // Of equal values the later one in the value list wins; a sorted list moved them about.
    INT current = -1;
    for (INT item = 0; item < GetCount(); ++item) {
        CString itemText;
        GetLBText(item, itemText);
        if (TrmStringW(itemText.GetString()) == cellText &&
            (current < 0 || GetItemData(item) > GetItemData(current)))
            current = item;
    }
    if (current < 0 && m_bEditable && !cellText.IsEmpty())
        current = InsertString(0, cellText.GetString());
    else if (current < 0 && !m_bEditable)
        current = 0;
    SetCurSel(current);
}

bool CIPComboEdit::EndOnKey(UINT key) {
    if (key == VK_TAB)
        m_nEndCode = GetKeyState(VK_SHIFT) < 0 ? kEditCommitPrevious : kEditCommitNext;
    else if (key == VK_RETURN)
        m_nEndCode = kEditCommit;
    else if (key == VK_ESCAPE)
        m_nEndCode = kEditCancel;
    else
        return false;
    if (m_pTable)
        m_pTable->SetFocus();
    return true;
}

BOOL CIPComboEdit::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN)
        return CComboBox::PreTranslateMessage(msg);
    m_bDeleting = msg->wParam == VK_DELETE || msg->wParam == VK_BACK;
    const UINT key = static_cast<UINT>(msg->wParam);
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE)
        return CComboBox::PreTranslateMessage(msg);
    TranslateMessage(msg);
    DispatchMessageW(msg);
    EndOnKey(key);
    return TRUE;
}

void CIPComboEdit::OnChar(UINT ch, UINT, UINT) {
    if (!EndOnKey(ch))
        Default();
}

void CIPComboEdit::Finish() {
    CString text;
    GetWindowText(text);
    SetResultText(text.GetString());
    PostMessage(WM_CLOSE);
    SendResult(m_pTable);
}

void CIPComboEdit::OnKillFocus(CWnd* newWindow) {
    CComboBox::OnKillFocus(newWindow);
    // An editable combo ends on its own CBN_KILLFOCUS.
    if (!m_bEditable)
        Finish();
}

void CIPComboEdit::OnComboKillFocus() {
    if (m_bEditable)
        Finish();
}

void CIPComboEdit::OnEditUpdate() {
    if (!m_bEditable || m_bDeleting)
        return;
    CString text;
    GetWindowText(text);
    const DWORD selection = static_cast<DWORD>(SendMessage(CB_GETEDITSEL));
    const int caret = static_cast<int>(HIWORD(selection));
    const int found = FindString(0, text.GetString());
    if (found < 0)
        return;
    SetCurSel(found);
    // The completed part stays selected, so that further typing overwrites it.
    SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(caret, -1));
}
