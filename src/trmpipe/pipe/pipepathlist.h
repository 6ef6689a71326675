// The path list of the 3D pipe modify dialog: an owner-drawn report list showing and editing
// the rows of a point-and-radius path (number, base, offset from the base, distance, bend
// radius), with an in-place float editor, insert and delete of points and links between rows.
// The rows are the toolkit's; every change is told to the owner window by a message.
#pragma once

#include "pipetools.h"
#include "route/typedvalues.h"
#include "win/afxcmn.h"

// Messages sent to the owner.
inline constexpr UINT kMsgPathChanged = WM_USER + 101;      // row, column
inline constexpr UINT kMsgPathPointInserted = WM_USER + 103;  // row, pointer to the new point
inline constexpr UINT kMsgPathPointDeleted = WM_USER + 104;   // row, 0

// Columns of the list.
enum PathListColumn : INT {
    kColNumber,
    kColBase,
    kColDx,
    kColDy,
    kColDz,
    kColDistance,
    kColRadius,
    kPathColumnCount
};

// Row flags: bit k shades column k; bit 16 + k makes it read-only; bit 1 marks a row without base.
inline constexpr INT kRowNoBase = 0x02;
inline constexpr INT kRowReadOnlyShift = 16;

// A plain edit with the window-text colour on the button face.
class CFloatEdit : public CEdit {
public:
    CFloatEdit();
    ~CFloatEdit() override;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HBRUSH m_brush = nullptr;
};

class CPathListCtrl : public CListCtrl {
public:
    CPathListCtrl();
    ~CPathListCtrl() override;

    bool InsertColumns();
    void SetRows(INT version, TrmArray<PathSectionRow>* rows, double dn, double wall);
    void Clear();
    void EndEdit();
    void SetActiveRows(INT first, INT second);
    void RewriteRow(INT row);
    // 1 when the cell took the text, -1 when it was refused: Refusal() then says why.
    INT ApplyEdit(INT row, INT column, LPCWSTR text, bool notify);
    const TrmStringW& Refusal() const { return m_refusal; }

    TmGePoint3d AbsolutePoint(INT row) const;
    double RowDistance(INT row) const;
    TmGePoint3d TangentPoint(INT row, const TmGePoint3d& p, const TmGeVector3d& v) const;
    void SetOffsetFromPoint(INT row, const TmGePoint3d& point);
    void ScaleOffsetToDistance(INT row);
    static bool VectorsEqual(const TmGeVector3d& u, const TmGeVector3d& v, double tolerance);

    void OnInsert();
    void OnDelete();
    void OnSetLink();
    void OnDeleteLink();

    INT hitRow = -1;
    INT hitColumn = -1;
    CRect rowRect;
    CRect cellRect;
    TmGePoint3d lastInsertedPoint;
    double minLength = 0.0;
    double minRadius = 0.0;

protected:
    BOOL PreTranslateMessage(MSG* msg) override;
    void DrawItem(LPDRAWITEMSTRUCT draw) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measure) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    INT Count() const { return m_rows ? m_rows->GetSize() : 0; }
    PathSectionRow& Row(INT row) const { return m_rows->ElementAt(row); }
    TrmStringW CellText(INT row, INT column) const;
    void FitWidthsToHeadings(const TrmStringW* headings, INT* widths, INT total);
    void FillList();
    void HitTestAt(CPoint point);
    bool CanEdit(INT row, INT column) const;
    void OnLeftButton(CPoint point);
    void OnContextMenu(CPoint point);
    void OpenEditor();
    bool OnEditorEnter();
    bool EditAndSay(INT row, INT column, LPCWSTR text);
    TypedLimits CellLimits(INT row, INT column) const;
    TrmStringW CellRefusal(INT row, INT column, LPCWSTR text) const;
    double LargestRadius(INT row) const;
    INT ApplyBase(INT row, double value);
    INT ApplyDistance(INT row, double value);
    INT ApplyRadius(INT row, double value);
    void SetBaseFlags(INT row, INT base);
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    void DrawCell(HDC dc, const CRect& rect, const TrmStringW& text, bool shaded, bool active);

    TrmArray<PathSectionRow>* m_rows = nullptr;
    COLORREF m_textColor = 0, m_highlightTextColor = 0, m_windowColor = 0, m_highlightColor = 0;
    COLORREF m_faceColor = 0, m_inactiveColor = 0, m_activeColor = 0;
    HFONT m_font = nullptr;
    HPEN m_gridPen = nullptr;
    INT m_activeRows[2] = {-1, -1};
    CFloatEdit* m_editor = nullptr;
    double m_dn = 0.0;
    double m_wall = 0.0;
    INT m_version = -1;
    TrmStringW m_refusal;
};
