// VxTreeListCtrl: a tree-list over a "SysListView32" control of a dialog (bound through DDX or
// SubclassDlgItem). Rows form a tree shown fully expanded, children indented under their
// parent; most callers use it flat. Each column may carry an in-place editor (text or choice)
// or toggle on a click; single cells may carry a check box. The list view keeps the columns
// and the shown texts, so its layout is saved and restored like any list's.
//
// Notifications to the parent (WM_NOTIFY with an NMVXTREELIST):
//   VXTLN_SELCHANGED (1117)  the selected row changed (by the user or by a call)
//   VXTLN_ENDEDIT    (1120)  an in-place edit ended: hItem, iColumn, pszText the new text;
//                            answer 0 to take it (the cell shows it), 1 when hItem is no row
//                            or the text is refused (the cell keeps its text)
//   VXTLN_GETCHOICES (1121)  a choice editor opens: fill hwndEditor (a combo box) with
//                            CB_ADDSTRING and answer 1; any other answer opens no editor
//   VXTLN_TOGGLED    (1122)  a click on a check-box cell (already flipped) or on a cell of
//                            a toggle column (the parent changes it): hItem, iColumn
//
// A column inserted with width 0 is never shown (callers keep a hidden first column): the row's
// image stands in the first column that is shown.
//
// The driver's verbs (besides the list view's "choose", "cell", "dblclick", "rclick"; a "cell"
// click toggles):
//   edit ID ROW COL "text"      the cell's in-place text editor: the text typed, then Enter
//   choice ID ROW COL N|"text"  the cell's in-place choice editor: item N or that text
#pragma once

#include <memory>
#include <vector>

#include "win/afxcmn.h"
#include "win/commctrl.h"

#define VXTLN_SELCHANGED 1117
#define VXTLN_ENDEDIT 1120
#define VXTLN_GETCHOICES 1121
#define VXTLN_TOGGLED 1122

// In-place editor kinds of a column.
#define VXTL_EDIT_NONE 0
#define VXTL_EDIT_TEXT 301    // an edit box
#define VXTL_EDIT_CHOICE 302  // a drop-down choice the parent fills
#define VXTL_EDIT_TOGGLE 305  // no editor: a click reports the cell

// Where InsertItem puts a row among its siblings.
#define VXTL_INSERT_FIRST 1
#define VXTL_INSERT_LAST 4

struct NMVXTREELIST {
    NMHDR hdr;
    HTREEITEM hItem;
    int iColumn;
    LPCWSTR pszText;
    HWND hwndEditor;
};

class VxTreeListCtrl : public CWnd {
public:
    VxTreeListCtrl();
    ~VxTreeListCtrl() override;

    // ---- Columns ----
    // The further arguments are the header's sub-item (-2: the column's own), its image and a
    // reserved text (null).
    int InsertColumn(int column, LPCWSTR caption, int format = LVCFMT_LEFT, int width = -1, int subItem = -2,
                     int image = 0, LPCWSTR reserved = nullptr);
    int GetColumnCount() const;
    void SetColumnEditKind(int column, int kind);
    int GetColumnEditKind(int column) const;
    void SetColumnBorder(int column, int style);
    int GetColumnBorder(int column) const;
    void SetColumnTextFormat(int column, int format);
    int GetColumnTextFormat(int column) const;

    // ---- Behaviour ----
    // Keys given to the dialog (Esc 27, Enter 13) instead of the list.
    void EnableDlgKey(UINT key, UINT secondKey = 0);
    BOOL IsDlgKey(UINT key) const;
    // The selection record: ten words, the first the selection type (0 a cell, 1 or 2 the whole
    // row), the others colours and flags of the drawing (-1: the system's).
    void SetSelectionType(const INT record[10]);
    // The whole-row type `type` drawn in `color`.
    void SetSelectionType(int type, COLORREF color);
    const INT* GetSelectionType() const { return m_selection; }
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    void SetImageList(HIMAGELIST list, int kind = LVSIL_SMALL);

    // ---- Rows ----
    // A new last (VXTL_INSERT_LAST) or first child of `parent` (TVI_ROOT: the top level).
    HTREEITEM InsertItem(HTREEITEM parent = TVI_ROOT, UINT where = VXTL_INSERT_LAST, int image = 0,
                         DWORD_PTR data = 0);
    // A new top-level row at top-level position `index` (past the end: appended).
    HTREEITEM InsertItemAt(int index, int image = 0, DWORD_PTR data = 0);
    BOOL DeleteItem(HTREEITEM item);  // with its children
    BOOL DeleteAllItems();
    int GetItemCount() const;  // every row, children included
    int GetItemIndex(HTREEITEM item) const;  // the shown position, -1 for no row
    HTREEITEM GetItemByIndex(int index) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;  // TVI_ROOT: the first top-level row
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;  // null for a top-level row
    BOOL MoveItemUp(HTREEITEM item);    // before its previous sibling
    BOOL MoveItemDown(HTREEITEM item);  // after its next sibling

    BOOL SetItemText(HTREEITEM item, int column, LPCWSTR text);
    CString GetItemText(HTREEITEM item, int column) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemImage(HTREEITEM item, int image);
    int GetItemImage(HTREEITEM item) const;
    // A check box in the cell, shown in place of the cell's text.
    BOOL SetCheck(HTREEITEM item, int column, BOOL checked);
    BOOL GetCheck(HTREEITEM item, int column) const;
    BOOL HasCheck(HTREEITEM item, int column) const;

    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);  // null: no selection
    BOOL EnsureVisible(HTREEITEM item);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Row;
    struct Column {
        bool hidden = false;  // inserted with width 0
        int editKind = VXTL_EDIT_NONE;
        int border = 0;
        int textFormat = 0;
    };
    class Batch;

    Row* RowOf(HTREEITEM item) const;
    int IndexOf(const Row* row) const;
    int SubtreeEnd(int index) const;
    HTREEITEM Insert(Row* parent, int index, int image, DWORD_PTR data);
    void ShowRow(int index, bool insert);
    int ImageColumn() const;
    void ShowSubItemImage(int index, int image);
    void ShowCell(int index, int column);
    void MoveBlock(int first, int end, int to);
    void CheckSelection();
    void Forget();
    LRESULT Notify(UINT code, Row* row, int column, LPCWSTR text = nullptr, HWND editor = nullptr);
    void OnClick(LPARAM point);
    LRESULT DriverAction(WPARAM wParam, LPARAM lParam);
    void ScrollToCell(int index, int column);
    LRESULT EditInPlace(int index, int column, const void* arg, bool choice, std::string& error);
    UINT DlgCode(const MSG* msg, UINT code) const;

    std::vector<std::unique_ptr<Row>> m_rows;  // in shown order
    std::vector<Column> m_columns;
    std::vector<UINT> m_dlgKeys;
    INT m_selection[10] = {0, -1, -1, -1, -1, -1, 0, 0, 0, 0};
    UINT m_nextSerial = 1;
    UINT m_selectedSerial = 0;
    int m_batchDepth = 0;
    unsigned m_textsSet = 0;  // cell texts set so far: an in-place edit's owner may set its own
};
