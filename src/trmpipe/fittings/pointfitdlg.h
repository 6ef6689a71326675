// PointFitDialogFrame: the window both point-fitting dialogs (assembled bend, tube joint) run in,
// on dialog template 1150: the owner-drawn parameter list with its hover tips and header, the
// in-place editor with its keyboard hook, the tool bar, the 3D preview with the fitting's bodies
// also shown in the model, OK and Cancel, and the run either modal or modeless inside a running
// piping command.
#pragma once

#include <vector>

#include "tmgel/matrix3d.h"
#include "utb/trmstring.h"
#include "win/controls.h"
#include "win/window.h"

struct IEntityMonitor;
struct IRouteDrawContext;
struct ITmDrawable;
class ITmTempDisplay;
class Tm3dImages;

// A line of the preview's labels from `from` to `to` with its text (text size 20), with arrow
// heads at both ends for a dimension; nothing for a line of no length.
void AddPreviewLine(ITmTempDisplay& view, const TmGePoint3d& from, const TmGePoint3d& to, const TrmStringW& text,
                    bool arrows, COLORREF colour);
// A dimension from `from` to `to` with its text and its extension lines from the measured points
// `base1` and `base2`, all in colour 0.
void AddPreviewDimension(ITmTempDisplay& view, const TmGePoint3d& from, const TmGePoint3d& to,
                         const TmGePoint3d& base1, const TmGePoint3d& base2, const TrmStringW& text);
// A diameter's dimension text: the drawing font's diameter sign, " = " and the value ("%g").
TrmStringW DiameterText(double diameter);

class PointFitDialogFrame {
public:
    PointFitDialogFrame();
    virtual ~PointFitDialogFrame();

    // 1 accepted, 2 cancelled by the user or the host. With a monitor the dialog is modeless and
    // the host's input loop runs it; the parent stays disabled until it ends.
    INT Run(HWND parent, IEntityMonitor* monitor);

    HWND Window() const { return m_window; }

protected:
    enum Column : INT { kColumnNumber, kColumnCaption, kColumnLock, kColumnValue };

    // What a dialog tells the frame about its rows, in list order.
    virtual UINT CaptionId() const = 0;
    virtual LPCWSTR HelpTopic() const = 0;
    virtual bool HasLockColumn() const { return false; }
    virtual double InputFloor() const = 0;
    virtual void ListRows(std::vector<INT>& rowIds) const = 0;
    virtual TrmStringW RowCaption(INT rowId) const = 0;
    virtual TrmStringW RowValue(INT rowId) const = 0;
    virtual bool RowEditable(INT rowId) const = 0;
    // The items of a row with a fixed choice (command id, string id); empty for a typed value.
    virtual void RowMenu(INT rowId, std::vector<std::pair<INT, UINT>>& items) const = 0;
    virtual void ApplyMenuChoice(INT rowId, INT item) = 0;
    virtual void ApplyTypedValue(INT rowId, const TrmStringW& text) = 0;
    virtual bool RowValueRed(INT /*rowId*/) const { return false; }
    virtual bool OkAllowed() const { return true; }
    // A click on the lock-icon cell of a row.
    virtual void OnLockClicked(INT /*rowId*/) {}
    // The lock icon of a row: kCommonImageLocked for a fixed value, kCommonImageUnlocked for one
    // the solver may change, -1 for a row without one.
    virtual INT LockIcon(INT /*rowId*/) const { return -1; }
    // The fill of a row's caption cell: a legend of the preview's colours.
    virtual COLORREF CaptionFill(INT /*rowId*/) const { return 0xFFFFFF; }
    virtual void AfterEditEnds(bool /*dropped*/) {}
    virtual void OnEditStarted(INT /*rowId*/) {}
    // The fitting's bodies in its own frame (cut open for the sectional view), and its labels.
    virtual void MakeBodies(bool /*sectional*/, std::vector<Tm3dImages>& /*bodies*/) const {}
    virtual void AddLabels(ITmTempDisplay& /*view*/) const {}
    // From the fitting's own frame to its place in the model.
    virtual TmGeMatrix3d ModelTransform() const { return TmGeMatrix3d(); }

    // Rebuilds the rows and sets the OK button by OkAllowed.
    void RefreshList();
    // A value as the rows show it ("%g").
    static TrmStringW NumberText(double value);
    // Tells the person why the text typed into the row was not taken: IDS_TYPED_NEGATIVE, or
    // IDS_TYPED_ABOVE (IDS_TYPED_BELOW) with the largest (least) value the row takes. The row
    // keeps its value.
    void RefuseTypedValue(INT rowId, const TrmStringW& text, UINT reasonId, double bound = 0) const;
    // Redraws the preview and, with a drawing context, the bodies in the model; false when the
    // dialog has no preview.
    bool RedrawPreview();
    // The model's drawing context the bodies are also shown through (held until the dialog goes).
    void SetDrawContext(IRouteDrawContext* context);
    bool HasDrawContext() const { return m_context != nullptr; }
    bool SectionalView() const { return m_sectional; }
    // The slot each dialog class keeps its one open dialog in.
    virtual PointFitDialogFrame*& CurrentDialog() const = 0;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK KeyboardHook(int code, WPARAM key, LPARAM flags);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInit();
    void OnDestroy();
    void Layout(int width, int height);
    void InsertColumns();
    void DrawRow(const DRAWITEMSTRUCT& draw);
    void DrawCell(HDC dc, RECT cell, const TrmStringW& text, COLORREF fill, COLORREF colour);
    void DrawLockCell(HDC dc, const RECT& cell, INT row, INT rowId);
    // The lock icon under the mouse turns hot (raised), and pressed while the left button is
    // held on it.
    void TrackLockIcon(POINT mouse);
    void PressLockIcon(bool pressed);
    void OnListClick(INT row, INT column);
    void ShowMenu(INT rowId, INT row);
    void StartEdit(INT rowId, INT row);
    void EndEdit(bool apply);
    void OnCommand(WORD id, WORD code);
    void Finish(INT result);
    bool OnKey(WPARAM key);
    // The preview, the tool bar, the header and the hover tips (pointfitdlgview.cpp).
    void CreateViews();
    void DestroyViews();
    void CreatePreview();
    void ReleasePreview();
    void SaveView();
    void ResetView();
    void ToggleSectionalView();
    void ShowModelBodies(const std::vector<Tm3dImages>& bodies);
    void HideModelBodies();
    void CreateToolbar();
    bool OnHeaderNotify(const NMHDR& header, LPARAM lParam);
    void FitColumnToText(INT column);
    INT ColumnWidest(INT column);
    void CreateTooltip();
    void TrackHoverTip(POINT mouse);
    void HideTip();
    static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnTipMessage(UINT message, WPARAM wParam, LPARAM lParam);
    TrmStringW CellText(INT row, INT column);

    HWND m_window = nullptr;
    HWND m_list = nullptr;
    HWND m_editor = nullptr;
    HWND m_parent = nullptr;
    IEntityMonitor* m_monitor = nullptr;
    INT m_result = -1;
    INT m_editRow = -1;
    INT m_editRowId = 0;
    INT m_rowHeight = 16;
    SIZE m_minimumTrack{0, 0};
    INT m_margin = 0;
    std::vector<INT> m_rows;
    HHOOK m_hook = nullptr;
    // The "WW" width no column gets narrower than.
    INT m_minimumColumn = 16;

    ITmTempDisplay* m_preview = nullptr;
    TmGeMatrix3d m_savedView;
    bool m_sectional = false;
    IRouteDrawContext* m_context = nullptr;
    std::vector<ITmDrawable*> m_modelBodies;

    HIMAGELIST m_lockImages = nullptr;
    INT m_hotLockRow = -1;
    bool m_lockPressed = false;
    HWND m_toolbar = nullptr;
    HIMAGELIST m_toolbarImages = nullptr;
    HWND m_tooltip = nullptr;
    WNDPROC m_listProc = nullptr;
    WNDPROC m_tipProc = nullptr;
    // Where the tip on show was placed for (-1: none), and its timer (0: not running).
    POINT m_tipMouse{-1, -1};
    UINT_PTR m_tipTimer = 0;
    TrmStringW m_tipText;
};
