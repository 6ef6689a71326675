// The cell editor interface of the table control (`CInPlaceEdit`) and its check-box editor
// (`CIPBoolEdit`), shared by the specification grid and the position dialog. An edit ends with
// WM_USER+1 to the table: wParam the end code, lParam the final text.
#pragma once

#include "win/afxwin.h"

// Ways an edit ends.
inline constexpr INT kEditCommit = 1;
inline constexpr INT kEditCancel = 2;
inline constexpr INT kEditCommitNext = 3;
inline constexpr INT kEditCommitPrevious = 4;

// The message an editor sends its table when the edit ends.
inline constexpr UINT kMsgEndEdit = WM_USER + 1;

class TRM_EXPORT CInPlaceEdit {
public:
    CInPlaceEdit() = default;
    virtual ~CInPlaceEdit();
    CInPlaceEdit(const CInPlaceEdit&) = delete;
    CInPlaceEdit& operator=(const CInPlaceEdit&) = delete;

    // Opens the editor over `cell` of `table` with the cell's text; `key` is 0 or the virtual
    // key that started the edit, replayed into the editor.
    virtual INT BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) = 0;
    // The end code, the item data and the result text; returns the item data.
    virtual INT GetValue(INT& endCode, UINT& itemData, LPWSTR& text);
    virtual void SetProtectedMargins(INT prefix, INT suffix);
    virtual void GetProtectedMargins(INT& prefix, INT& suffix);
    // Whether the editor opens a window of its own.
    virtual INT HasWindow() { return 1; }

    // The position dialog's view of the same fields: the end code is its "active" flag.
    INT GetEditState(INT* active, UINT* value, LPWSTR* text);

protected:
    // Replaces the result text with a copy of `text`.
    void SetResultText(LPCWSTR text);
    // Hands the result to the table: WM_USER+1 with the end code and the result text.
    void SendResult(CWnd* table);
    // Types the key that started the edit into the focused editor. By the time the replayed
    // key is translated the user has let go of Shift, so Shift held now is replayed with it.
    static void ReplayKey(UINT key);

    INT m_nEndCode = 0;
    LPWSTR m_pszText = nullptr;
    INT m_nItemData = 0;
};

// Toggles an "x" without a window: Space or a double click (key 0) commits the toggled text,
// any other key cancels the edit.
class TRM_EXPORT CIPBoolEdit : public CInPlaceEdit {
public:
    INT BeginEdit(CWnd* table, const RECT& cell, LPCWSTR text, UINT itemData, UINT key) override;
    INT HasWindow() override { return 0; }
};
