// The text cell editor: an edit box over the cell that refuses changes outside its editable
// zone and reports the result to the table when it loses the focus.
#include "iptextedit.h"

#include <algorithm>

#include "win/controls.h"
#include "win/window.h"

namespace {

// Only the first 255 characters are looked at for marks.
constexpr INT kHashScanLimit = 255;

// GetKeyState sets the high bit of its SHORT result while the key is down, so a held key reads as
// a negative number.
bool IsShiftDown() {
    return GetKeyState(VK_SHIFT) < 0;
}

bool IsCtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}

// Counts the '#' characters at indexes below `position`, stopping early at the terminator or the
// scan limit, so a position past the end of the text does no harm. For "a#b#c" and position 2 the
// result is 1.
INT MarksBefore(LPCWSTR text, INT position) {
    INT count = 0;
    for (INT i = 0; i < position && i < kHashScanLimit && text[i]; ++i)
        count += text[i] == u'#';
    return count;
}

bool MarkFrom(LPCWSTR text, INT start) {
    for (INT i = start; i < kHashScanLimit && text[i]; ++i)
        if (text[i] == u'#')
            return true;
    return false;
}

}  // namespace

// An odd count of marks before `start`, and the same count before `end`, means the range follows
// an opening mark and holds no mark itself. In "A #12# B" the range 3 to 5 has one mark before
// both ends and is editable. A caret at 1 has none before it and a mark after it, so it is
// refused.
bool HashFieldEditable(LPCWSTR text, INT start, INT end) {
    const INT before = MarksBefore(text, start);
    if (before == MarksBefore(text, end) && before % 2 == 1)
        return true;
    // A text without marks stays freely editable.
    return before == 0 && !MarkFrom(text, start);
}

BEGIN_MESSAGE_MAP(CIPTextEdit, CEdit)
    ON_WM_CHAR()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CIPTextEdit::~CIPTextEdit() {
    if (m_hWnd)
        DestroyWindow();
}

INT CIPTextEdit::BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) {
    CRect rect(cell);
    rect.right += 2;
    rect.bottom += 1;
    m_nItemData = static_cast<INT>(itemData);
    m_pTable = table;
    // One object wraps one window at a time, so a window left from an earlier edit has to go
    // before Create makes the next.
    if (m_hWnd)
        DestroyWindow();
    Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NOHIDESEL | ES_AUTOHSCROLL, rect, table, 0);
    ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    SetFont(table->GetFont());
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(6, 0));
    SetWindowText(text);
    // Selects what lies between the margins, so that the first typed character replaces just that
    // part. Ten characters with a prefix of 2 and a suffix of 3 give a selection from 2 to 7.
    SetSel(m_nPrefix, GetWindowTextLength() - m_nSuffix);
    SendMessage(EM_SCROLLCARET);
    SetFocus();
    // The key that started the edit lands in the new window as if typed there.
    ReplayKey(key);
    // Commit is the code that stands unless EndWith sets another, so losing the focus to a click
    // elsewhere also ends the edit as a commit.
    m_nEndCode = kEditCommit;
    return 1;
}

void CIPTextEdit::SetProtectedMargins(INT prefix, INT suffix) {
    m_nPrefix = prefix;
    m_nSuffix = suffix;
}

void CIPTextEdit::GetProtectedMargins(INT& prefix, INT& suffix) {
    prefix = m_nPrefix;
    suffix = m_nSuffix;
}

void CIPTextEdit::SetCharRange(WCHAR lowest, WCHAR highest) {
    m_chLowest = lowest;
    m_chHighest = highest;
}

CString CIPTextEdit::Text() const {
    CString text;
    GetWindowText(text);
    return text;
}

bool CIPTextEdit::SelectionInsideMargins() {
    int start = 0;
    int end = 0;
    GetSel(start, end);
    return start >= m_nPrefix && end <= GetWindowTextLength() - m_nSuffix;
}

bool CIPTextEdit::SelectionEditable() {
    if (!SelectionInsideMargins())
        return false;
    if (!m_bHashFields)
        return true;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    return HashFieldEditable(Text().GetString(), start, end);
}

BOOL CIPTextEdit::PreTranslateMessage(MSG* msg) {
    // The dialog around the table must not act on the keys that end an edit.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        // TranslateMessage queues the WM_CHAR that OnChar turns into an end code; without it the
        // key would be swallowed here and the edit would stay open.
        TranslateMessage(msg);
        DispatchMessageW(msg);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

// The code has to be stored before the focus moves, because SetFocus runs OnKillFocus, and with it
// the report of the result, before it returns.
void CIPTextEdit::EndWith(INT code) {
    m_nEndCode = code;
    if (m_pTable)
        m_pTable->SetFocus();
}

void CIPTextEdit::OnChar(UINT ch, UINT, UINT) {
    if (ch == VK_TAB)
        return EndWith(IsShiftDown() ? kEditCommitPrevious : kEditCommitNext);
    if (ch == VK_RETURN)
        return EndWith(kEditCommit);
    if (ch == VK_ESCAPE)
        return EndWith(kEditCancel);
    if (ch == VK_BACK) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        const CString text = Text();
        // Without a selection, Backspace removes the character before the caret. In "#12#" a caret
        // at 1 counts as inside the field, yet the key would delete the opening mark.
        const bool markBefore = start == end && start > 0 && text.GetString()[start - 1] == u'#';
        if (!SelectionEditable() || (m_bHashFields && markBefore))
            return;
        Default();
        return;
    }
    if (ch >= m_chLowest && ch <= m_chHighest && SelectionEditable())
        Default();
}

void CIPTextEdit::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_DELETE) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        const CString text = Text();
        // Delete takes the character at the caret: in "#12#" a caret at 3 is still inside the
        // field, but the closing mark is what would go.
        const bool markAt = start < text.GetLength() && text.GetString()[start] == u'#';
        if (!SelectionEditable() || (m_bHashFields && markAt))
            return;
    }
    const bool pasteOrCut = (key == VK_INSERT && IsShiftDown()) || (IsCtrlDown() && (key == 'V' || key == 'X'));
    if (pasteOrCut && !SelectionInsideMargins())
        return;
    Default();
}

// The text is copied out before WM_CLOSE, whose default handling destroys the window and its
// contents. The table is told last, when the edit box is already gone.
void CIPTextEdit::OnKillFocus(CWnd* newWindow) {
    CEdit::OnKillFocus(newWindow);
    SetResultText(Text().GetString());
    SendMessage(WM_CLOSE);
    SendResult(m_pTable);
}
