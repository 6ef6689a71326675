// `CTableCtrl`: the grid control of the specification windows, a report-view list with one
// selected cell, an in-place editor per column, attributes and linked data per row, a one-record
// clipboard, row moves by keys and by drag and drop, and notifications to its parent.
#pragma once

#include "inplaceedit.h"
#include "trmtempl.h"
#include "utb/trmstring.h"
#include "win/afxcmn.h"

// Messages the control sends its parent.
inline constexpr UINT kMsgRecordAction = WM_USER + 2;     // row, column
inline constexpr UINT kMsgTableChanged = WM_USER + 3;     // 0, 0
inline constexpr UINT kMsgRecordInserted = WM_USER + 4;   // new row, 0
inline constexpr UINT kMsgRecordDeleting = WM_USER + 5;   // row, its linked data
inline constexpr UINT kMsgBeforeEdit = WM_USER + 6;       // row << 16 + column, INT* preset to 1
inline constexpr UINT kMsgAfterEdit = WM_USER + 7;        // row, column
inline constexpr UINT kMsgRecordMoving = WM_USER + 9;     // from row, insertion index

// Commands the control answers.
inline constexpr UINT kCmdInsertRecord = 32775;
inline constexpr UINT kCmdDeleteRecord = 32776;
inline constexpr UINT kCmdMoveDown = 32777;
inline constexpr UINT kCmdMoveUp = 32778;
inline constexpr UINT kCmdCutRecord = 32781;
inline constexpr UINT kCmdCopyRecord = 32782;
inline constexpr UINT kCmdPasteRecord = 32783;

// Row attribute bits.
inline constexpr BYTE kRowAction = 1;    // clicks and some keys call RecordAction instead of editing
inline constexpr BYTE kRowFixed = 2;     // never moved, swapped, dragged or dropped on
inline constexpr BYTE kRowReadOnly = 4;  // never edited

struct COLUMNCAPTION {
    int image;  // header image, negative for none
    LPCWSTR caption;
    int width;
    CInPlaceEdit* editor;  // null: the column cannot be edited
};

// An object a caller attaches to a row. The control only counts references to it when a move
// hands it to a second row, and releases it when its row goes.
// The width a column needs to show `caption` whole in the font of `header` (a header, or a list
// that draws its own).
TRM_EXPORT int CaptionWidth(HWND header, const CString& caption);

class TRM_EXPORT TableLinkedData {
public:
    LONG m_nRefCount = 1;
    virtual ~TableLinkedData() = default;
    virtual void Release();
};

class TRM_EXPORT CTableCtrl : public CListCtrl {
public:
    CTableCtrl();
    ~CTableCtrl() override;

    void SetImageList(UINT bitmapId);
    int AddColumn(int image, LPCWSTR caption, int width, CInPlaceEdit* editor, unsigned long subItem);
    int InsertColumn(int position, int image, LPCWSTR caption, int width, CInPlaceEdit* editor, unsigned long subItem);
    void RemoveHeader();
    // Deletes one column with its editor slot.
    BOOL RemoveColumn(int column);
    int GetColumn(int column, int& image, LPWSTR caption, int& width, CInPlaceEdit*& editor);
    int GetColumnName(int column, LPWSTR buffer, int size);
    int GetColByName(LPCWSTR caption);
    void SetHeader(const COLUMNCAPTION* columns, int count);
    int CountColumns();
    void SetItemImage(int row, int image);
    int GetItemImage(int row);
    int SelectItem(int row, int column);
    int GetSelectedItem();
    void GetSelectedCell(int& row, int& column) const;
    int GetSubItemRect(int row, int column, CRect& rect);
    void SetInPlaceEdit(int column, CInPlaceEdit* editor);
    void GetInPlaceEdit(int column, CInPlaceEdit*& editor);
    unsigned char GetRecordAttributes(int row);
    void SetRecordAttributes(int row, unsigned char attributes);
    unsigned int GetRecordLinkedData(int row);
    TableLinkedData* GetRecordLinkedLargeData(int row);
    void SetRecordLinkedData(int row, unsigned int data, TableLinkedData* large);
    void SetDefaultRecordImage(int image) { m_nDefaultImage = image; }
    void SetLengthLimit(int limit) { m_nLengthLimit = static_cast<unsigned int>(limit); }
    unsigned int GetLengthLimit() const { return m_nLengthLimit; }
    int ClipboardIsEmpty() const { return !m_bClipboardFilled; }
    // The copied row's text of a column; empty past the copied columns.
    TrmStringW GetClipboardText(int column) const {
        return column >= 0 && column < m_clipboardTexts.GetSize() ? m_clipboardTexts.GetAt(column) : TrmStringW();
    }
    int GetClipboardColumnCount() const { return m_clipboardTexts.GetSize(); }
    void OnInsertRecordCmd();
    void OnEndDrag(CPoint point, int cancel);
    LRESULT OnEndEditProperty(WPARAM endCode, LPARAM text);

    virtual void DrawItem(LPDRAWITEMSTRUCT draw) override;
    virtual int InsertItem(int row, int image, LPCWSTR text);
    // Inserts a row without selecting it: for filling many rows at once, where selecting each
    // new row would only erase the frame of the one before.
    int InsertRowKeepingSelection(int row, int image, LPCWSTR text);
    virtual BOOL DeleteItem(int row);
    virtual void CutRecord(int row);
    virtual void CopyRecord(int row);
    virtual void PasteRecord(int row);
    virtual int SwapRecords(int first, int second);
    virtual void MoveRecord(int from, int to, int before);
    virtual int CanMove(int dragged, int target, int above);
    virtual int InsertRecord(int before);
    virtual int RecordAction(int row, int column, int how);
    virtual int BeforeEdit(int row, int column);
    virtual void AfterEdit(int row, int column);
    virtual void Finish() {}

protected:
    virtual void OnCutRecord();
    virtual void OnCopyRecord();
    virtual void OnPasteRecord();

public:
    virtual int OnInsertRecord();
    virtual void DeleteRecord();

    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange*) override {}

protected:
    void PreSubclassWindow() override;
    int GetDrawBoundingRect(CRect& rect, int row, int column);
    int getCellFromPoint(CPoint point, int& row, int& column);

    void OnNotifyLButtonDblClk(NMHDR* header, LRESULT* result);
    void OnRButtonDown(UINT flags, CPoint point);
    // A right click: the cell under `point` is selected and the second popup of the parent's
    // menu opens there, its commands going to `menuOwner`.
    void RightClick(CPoint point, CWnd* menuOwner);
    void OnBeginDrag(NMHDR* header, LRESULT* result);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnDownRecord();
    void OnUpRecord();
    void OnColumnClick(NMHDR* header, LRESULT* result);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnClose();
    void OnDestroy();
    void OnDeleteRecordCmd() { DeleteRecord(); }
    void OnCutRecordCmd() { OnCutRecord(); }
    void OnCopyRecordCmd() { OnCopyRecord(); }
    void OnPasteRecordCmd() { OnPasteRecord(); }
    DECLARE_MESSAGE_MAP()

private:
    bool ValidRow(int row);
    // Starts an edit of the selected cell; false when nothing was started or acted on.
    bool StartEdit(UINT key, bool doubleClick);
    void EraseFrame(int row, int column);
    void DrawFocusFrame();
    void NotifyParent(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    void ReleaseLargeData(int row);
    bool CellAbove(CPoint point, int row);
    void MoveSelectedColumn(bool backward);
    void CreateDragImage(int row);
    void ClearClipboard();

    int m_nDefaultImage = -1;
    unsigned int m_nLengthLimit = 0x0FFFFFFF;
    int m_nSelectedRow = -1;
    int m_nSelectedColumn = 1;
    int m_nEditRow = -1;
    int m_nEditColumn = -1;
    BOOL m_bFocusFrame = TRUE;
    TrmArray<BYTE> m_attributes;
    TrmArray<unsigned int> m_linkedData;
    TrmArray<TableLinkedData*> m_largeData;
    TrmArray<CInPlaceEdit*> m_editors;
    CImageList m_images;
    bool m_bClipboardFilled = false;
    TrmArray<TrmStringW> m_clipboardTexts;
    int m_nClipboardImage = -1;
    unsigned int m_nClipboardData = 0;
    BOOL m_bDragging = FALSE;
    int m_nDragRow = -1;
    CImageList* m_pDragImage = nullptr;
    CPoint m_dragOffset;
};
