// The cell editor base and the check-box editor.
#include "inplaceedit.h"

#include <algorithm>

#include "win/text.h"

// Keeps the outcome of a cell edit (end code, item data and an owned copy of the text) and hands
// it to the table by message. An editor has to set the text and the end code before it calls
// `SendResult`, which reads both. The check-box editor does all of this inside `BeginEdit`, so the
// table handles the end message before `BeginEdit` returns.
CInPlaceEdit::~CInPlaceEdit() {
    delete[] m_pszText;
}

INT CInPlaceEdit::GetValue(INT& endCode, UINT& itemData, LPWSTR& text) {
    endCode = m_nEndCode;
    itemData = static_cast<UINT>(m_nItemData);
    // The editor keeps ownership: the pointer holds until the next `SetResultText` or the editor's
    // destruction, and is null before any text is set.
    text = m_pszText;
    return m_nItemData;
}

void CInPlaceEdit::SetProtectedMargins(INT, INT) {}

void CInPlaceEdit::GetProtectedMargins(INT&, INT&) {}

INT CInPlaceEdit::GetEditState(INT* active, UINT* value, LPWSTR* text) {
    INT code = 0;
    UINT data = 0;
    LPWSTR result = nullptr;
    const INT answer = GetValue(code, data, result);
    if (active)
        *active = code;
    if (value)
        *value = data;
    if (text)
        *text = result;
    return answer;
}

void CInPlaceEdit::SetResultText(LPCWSTR text) {
    const auto length = static_cast<INT>(text ? trm::StrLen(text) : 0);
    auto* copy = new WCHAR[static_cast<std::size_t>(length) + 1];
    // The copy is made before the old buffer is freed, so `text` may point into the current
    // result.
    std::copy_n(text ? text : u"", length, copy);
    copy[length] = 0;
    delete[] m_pszText;
    m_pszText = copy;
}

void CInPlaceEdit::ReplayKey(UINT key) {
    if (key == 0)
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (shift)
        keybd_event(VK_SHIFT, 0, 0, 0);
    keybd_event(static_cast<BYTE>(key), 0, KEYEVENTF_EXTENDEDKEY, 0);
    if (shift)
        keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
}

void CInPlaceEdit::SendResult(CWnd* table) {
    if (table && table->GetSafeHwnd())
        ::SendMessageW(table->GetSafeHwnd(), kMsgEndEdit, static_cast<WPARAM>(m_nEndCode),
                       reinterpret_cast<LPARAM>(m_pszText ? m_pszText : u""));
}

INT CIPBoolEdit::BeginEdit(CWnd* table, const RECT&, LPCWSTR text, UINT itemData, UINT key) {
    m_nItemData = static_cast<INT>(itemData);
    // Only Space and a double click toggle; any other key would commit a text it never made.
    if (key != 0 && key != VK_SPACE) {
        m_nEndCode = kEditCancel;
        SendResult(table);
        return 1;
    }
    // A text starting with "x" becomes a single space; anything else, null and empty included,
    // becomes "x".
    SetResultText(text && text[0] == u'x' ? u" " : u"x");
    m_nEndCode = kEditCommit;
    SendResult(table);
    return 1;
}
