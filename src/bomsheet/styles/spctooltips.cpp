// Tool tips of the specification dialogs.
#include "spctooltips.h"

#include <algorithm>

#include "bomsheetmodule.h"
#include "win/commctrl.h"

namespace {

// A tip text is read up to this many characters; the tip itself holds fewer.
constexpr INT kLongestTipText = 254;
// This is the size of `szText` in NMTTDISPINFOW, terminator included.
constexpr INT kShownTipText = 80;

}  // namespace

bool CreateControlToolTips(CToolTipCtrl& tips, CWnd& dialog) {
    if (!tips.Create(&dialog))
        return false;
    tips.Activate(TRUE);
    // Walks the direct children of the dialog; controls nested inside a child window get no tool.
    for (HWND child = ::GetWindow(dialog.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        // Static controls commonly share the id -1, which may also read as 0xFFFF, so it names no
        // string of their own.
        if (id == -1 || id == 0xFFFF)
            continue;
        TrmStringW text = LoadModuleString(static_cast<UINT>(id));
        if (text.GetLength() > kLongestTipText)
            text = TrmStringW(text.GetString(), kLongestTipText);
        tips.AddTool(CWnd::FromHandle(child), text.GetString());
    }
    return true;
}

BOOL AnswerToolTipText(NMHDR* header, LRESULT* result) {
    auto* tip = reinterpret_cast<NMTTDISPINFOW*>(header);
    const TrmStringW text = LoadModuleString(static_cast<UINT>(header->idFrom & 0xFFFF));
    // One place is kept for the terminator: a text of 200 characters is cut to 79, and index 79
    // takes the zero.
    const INT length = std::min({text.GetLength(), kLongestTipText, kShownTipText - 1});
    std::copy_n(text.GetString(), length, tip->szText);
    tip->szText[length] = 0;
    // Pointing at the structure's own buffer means the text does not depend on the local string,
    // which ends with this call.
    tip->lpszText = tip->szText;
    ::SetWindowPos(header->hwndFrom, HWND_TOP, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    if (result)
        *result = 0;
    return TRUE;
}
