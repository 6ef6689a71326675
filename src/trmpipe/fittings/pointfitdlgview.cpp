// The point-fitting dialog frame's views: the 3D preview of the fitting with its bodies also
// shown at their place in the model, the tool bar (help, warning, sectional view, view reset),
// the header's column limits and the hover tips of cells whose text is cut.
#include "pointfitdlg.h"

#include <algorithm>

#include "3droute/routetypes.h"
#include "pipe/pipedialogs.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routing/routedlgtools.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "tmtyp/tempdisplay.h"
#include "tmtyp/threed.h"
#include "win/commctrl.h"
#include "win/gdi.h"

namespace {

constexpr COLORREF kPreviewBackground = 0x808080;
constexpr COLORREF kPreviewSecondColour = 0xEE010101;
constexpr COLORREF kTipBackground = 0xFFFFFF;
constexpr WORD kCommandHelp = 57670;
constexpr UINT_PTR kTipTimerId = 500;
// In milliseconds, as SetTimer takes it: up to 20 checks a second of whether the cursor is still
// over the tip.
constexpr UINT kTipTimerPeriod = 50;
constexpr double kLabelSize = 20;
// The diameter sign of the drawing font.
constexpr char16_t kDiameterSign = 0xE712;

// The frame whose list and tip are subclassed: one point-fitting dialog is open at a time.
PointFitDialogFrame* gTipFrame = nullptr;

// The width in pixels of the text in DEFAULT_GUI_FONT, the font CreateTooltip also gives the tip.
// Cut cells and fitted columns are both judged by this width, so a change of the font here has to
// go with one there. The extent starts at zero, so a failed measurement counts as no width.
INT TextWidth(HWND window, const TrmStringW& text) {
    const HDC dc = GetDC(window);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
    ReleaseDC(window, dc);
    return extent.cx;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The preview

void AddPreviewLine(ITmTempDisplay& view, const TmGePoint3d& from, const TmGePoint3d& to, const TrmStringW& text,
                    bool arrows, COLORREF colour) {
    if (from.isEqualTo(to))
        return;
    trmDimArrow label;
    label.setLine(TmGeLineSeg3d(from, to));
    label.text = text;
    label.textSize = kLabelSize;
    label.s2 = label.s3 = arrows;
    view.addLabel(label, colour);
}

// Three lines make the dimension: two plain ones from the measured points and the arrowed one that
// alone carries the text. Where a measured point coincides with its end of the dimension,
// AddPreviewLine drops that extension line.
void AddPreviewDimension(ITmTempDisplay& view, const TmGePoint3d& from, const TmGePoint3d& to,
                         const TmGePoint3d& base1, const TmGePoint3d& base2, const TrmStringW& text) {
    AddPreviewLine(view, base1, from, TrmStringW(), false, 0);
    AddPreviewLine(view, base2, to, TrmStringW(), false, 0);
    AddPreviewLine(view, from, to, text, true, 0);
}

// With "%g" the value has at most six significant digits and no trailing zeros: 60.30 reads 60.3,
// and 1234567 reads 1.23457e+06.
TrmStringW DiameterText(double diameter) {
    TrmStringW text;
    text.Format(u"%c = %g", kDiameterSign, diameter);
    return text;
}

// The window and the list have to exist by now: the preview attaches to a control of the dialog,
// and the tip's setup subclasses the list. The three parts do not depend on each other, so a
// preview that fails still leaves the tool bar and the tips.
void PointFitDialogFrame::CreateViews() {
    CreatePreview();
    CreateToolbar();
    CreateTooltip();
}

void PointFitDialogFrame::DestroyViews() {
    ReleasePreview();
    // Both window procedures go back before the tip is destroyed and gTipFrame is cleared. A list
    // still subclassed with no frame set would have its messages answered by DefWindowProcW
    // instead of its own procedure. The saved pointers are null when the tip was never made, and
    // then nothing is put back.
    if (m_listProc && m_list)
        SetWindowLongPtrW(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_listProc));
    if (m_tipProc && m_tooltip)
        SetWindowLongPtrW(m_tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_tipProc));
    m_listProc = m_tipProc = nullptr;
    if (m_tooltip)
        DestroyWindow(m_tooltip);
    m_tooltip = nullptr;
    if (gTipFrame == this)
        gTipFrame = nullptr;
    if (m_toolbarImages)
        ImageList_Destroy(m_toolbarImages);
    m_toolbarImages = nullptr;
    m_toolbar = nullptr;
}

// Keeps the current view matrix for ResetView, so it has to run once the first view is set. Until
// then ResetView would apply the default-constructed matrix.
void PointFitDialogFrame::SaveView() {
    if (m_preview)
        m_preview->getViewMatrix(m_savedView);
}

// The view as the dialog first showed it.
void PointFitDialogFrame::ResetView() {
    if (!m_preview)
        return;
    m_preview->setViewMatrix(m_savedView);
    m_preview->update(0, 1);
}

// The redraw builds the bodies anew for the flipped state and ends by fitting the view, so a zoom
// made by hand is not kept.
void PointFitDialogFrame::ToggleSectionalView() {
    m_sectional = !m_sectional;
    RedrawPreview();
}

void PointFitDialogFrame::SetDrawContext(IRouteDrawContext* context) {
    // The new context gains its reference before the old one loses its own: setting the same
    // context again could otherwise release the last reference to it. Null just lets go of the one
    // held.
    if (context)
        context->AddRef();
    if (m_context)
        m_context->Release();
    m_context = context;
}

// A view that cannot be made or attached leaves the dialog without a preview.
void PointFitDialogFrame::CreatePreview() {
    const HWND picture = GetDlgItem(m_window, IDC_PF_PICTURE);
    TComPtr<ITmObject> object = gpTmObjManager ? gpTmObjManager->createObject(CLSID_TmTempDisplay, 1) : nullptr;
    TComQIPtr<ITmTempDisplay> view(static_cast<IUnknown*>(object.Get()));
    // A missing object manager gives a null object and so a null view, which ends here as well.
    // m_preview then stays null, and the other preview methods test for that.
    if (!view || !picture || FAILED(view->attach(picture, 3, 6, false)))
        return;
    view->setBackgroundColors(kPreviewBackground, kPreviewSecondColour);
    m_preview = view;
    // The member is a plain pointer, so it needs a reference of its own to outlive the local smart
    // pointer. ReleasePreview gives it back.
    m_preview->AddRef();
}

bool PointFitDialogFrame::RedrawPreview() {
    if (!m_preview)
        return false;
    WaitCursor wait;
    m_preview->clear();
    // Every model object is emptied and hidden before the new bodies are known. If three were
    // shown and the fitting now has two, ShowModelBodies refills the first two and the third stays
    // hidden.
    HideModelBodies();
    std::vector<Tm3dImages> bodies;
    MakeBodies(m_sectional, bodies);
    for (const Tm3dImages& body : bodies)
        m_preview->addImage(body);
    AddLabels(*m_preview);
    if (m_context) {
        // The model shows the whole bodies, never the cut ones.
        if (m_sectional) {
            bodies.clear();
            MakeBodies(false, bodies);
        }
        ShowModelBodies(bodies);
    }
    // The fit comes after the bodies and labels are in, so that it works on the complete new
    // content.
    m_preview->fit(5, 5, 5);
    m_preview->update(0, 1);
    if (m_context)
        m_context->refreshView();
    return true;
}

// Each body becomes a model object of its colour, moved from the fitting's frame to its place.
void PointFitDialogFrame::ShowModelBodies(const std::vector<Tm3dImages>& bodies) {
    const TmGeMatrix3d place = ModelTransform();
    for (size_t i = 0; i < bodies.size(); ++i) {
        trmGeomEntArray geometry;
        bodies[i].getAsGeomEntArray(geometry);
        for (INT k = 0; k < geometry.GetSize(); ++k)
            geometry.ElementAt(k).TransformBy(place);
        if (i == m_modelBodies.size()) {
            ITmDrawable* drawn = nullptr;
            if (FAILED(m_context->createDrawable(geometry, false, &drawn)) || !drawn)
                return;
            // The list takes over the reference createDrawable returned; ReleasePreview detaches
            // and releases it.
            m_modelBodies.push_back(drawn);
        } else {
            m_modelBodies[i]->setGeometry(geometry);
        }
        m_modelBodies[i]->setColor(bodies[i].colour());
        m_modelBodies[i]->show(true);
    }
}

// The objects are emptied but stay in the list, so the next redraw reuses them instead of creating
// more.
void PointFitDialogFrame::HideModelBodies() {
    for (ITmDrawable* body : m_modelBodies) {
        body->setGeometry(trmGeomEntArray());
        body->show(false);
    }
}

void PointFitDialogFrame::ReleasePreview() {
    if (m_preview)
        m_preview->clear();
    HideModelBodies();
    // The model is refreshed while the context is still held, after the bodies are hidden, so that
    // they vanish from its view. SetDrawContext(nullptr) below drops the context, and nothing
    // could be refreshed after it.
    if (m_context)
        m_context->refreshView();
    for (ITmDrawable* body : m_modelBodies) {
        body->detach();
        body->Release();
    }
    m_modelBodies.clear();
    SetDrawContext(nullptr);
    if (m_preview)
        m_preview->Release();
    m_preview = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The tool bar

void PointFitDialogFrame::CreateToolbar() {
    // The first argument of each button is its index in the image list. The warning button starts
    // hidden, and BTNS_CHECK makes the sectional-view button stay down until it is pressed again.
    const TBBUTTON buttons[] = {
        ToolbarButton(0, kCommandHelp), ToolbarButton(1, ID_RW_WARNING, TBSTATE_ENABLED | TBSTATE_HIDDEN),
        ToolbarButton(2, ID_PF_SECTIONAL, TBSTATE_ENABLED, BTNS_CHECK), ToolbarButton(3, ID_PF_VIEW_XY)};
    m_toolbarImages = LoadToolbarImages(IDB_RW_HELP, 16, 16);
    if (m_toolbarImages) {
        const HBITMAP second = LoadBitmapW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDB_PF_VIEW));
        // The second bitmap's images are appended behind the first one's, so the order of loading
        // decides which index each button needs. Light grey (0xC0C0C0) becomes transparent. The
        // image list keeps its own copy, so the bitmap can be deleted at once.
        ImageList_AddMasked(m_toolbarImages, second, 0xC0C0C0);
        DeleteObject(second);
    }
    m_toolbar = CreateDialogToolbar(m_window, buttons, 4, IDC_PF_TOOLBAR, m_toolbarImages, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The header: no column narrower than "WW"; a divider's double click fits its column's text.

bool PointFitDialogFrame::OnHeaderNotify(const NMHDR& header, LPARAM lParam) {
    auto* note = reinterpret_cast<NMHEADERW*>(lParam);
    switch (header.code) {
    case HDN_BEGINTRACK:
    case HDN_ITEMCLICK:
    case HDN_ITEMCHANGING:
    // The in-place editor stands over a cell, and these actions can move or resize the columns
    // beneath it, so an open edit is dropped without being applied.
    case HDN_BEGINDRAG: EndEdit(false); return false;
    case HDN_ENDTRACK:
        // The width is raised in the notification's own item, before the header takes it over:
        // dragged to 5 with a minimum of 16, the column ends at 16.
        if (note->pitem && (note->pitem->mask & HDI_WIDTH))
            note->pitem->cxy = std::max(note->pitem->cxy, m_minimumColumn);
        return false;
    case HDN_DIVIDERDBLCLICK:
        EndEdit(false);
        FitColumnToText(note->iItem);
        // A dialog procedure passes a notification's result back through DWLP_MSGRESULT; its own
        // return value only says that the message was handled.
        SetWindowLongPtrW(m_window, DWLP_MSGRESULT, 1);
        return true;
    default: return false;
    }
}

void PointFitDialogFrame::FitColumnToText(INT column) {
    // Six pixels of room are added to the widest text: 60 gives 66. A column that is not measured
    // gives 0 + 6, so with a minimum of 16 it shrinks to 16.
    const INT width = std::max(ColumnWidest(column) + 6, m_minimumColumn);
    SendMessageW(m_list, LVM_SETCOLUMNWIDTH, column, width);
}

// Only the caption and value columns are measured; any other counts as nothing.
INT PointFitDialogFrame::ColumnWidest(INT column) {
    const bool lock = HasLockColumn();
    // The value column is the list's last: index 3 with a lock column, 2 without one.
    if (column != 1 && column != (lock ? 3 : 2))
        return 0;
    INT widest = 0;
    for (size_t row = 0; row < m_rows.size(); ++row)
        widest = std::max(widest, TextWidth(m_list, CellText(static_cast<INT>(row), column)));
    return widest;
}

TrmStringW PointFitDialogFrame::CellText(INT row, INT column) {
    if (row < 0 || row >= static_cast<INT>(m_rows.size()))
        return TrmStringW();
    const INT rowId = m_rows[static_cast<size_t>(row)];
    const bool lock = HasLockColumn();
    if (column == 0)
        return NumberText(row + 1);
    if (column == 1)
        return RowCaption(rowId);
    // The lock cell draws an icon, so its text here is the hint the tip shows; a row without an
    // icon has none. Without a lock column, index 2 falls through to the value.
    if (lock && column == 2)
        return LockIcon(rowId) < 0 ? TrmStringW() : ResString(IDS_BEND_LOCK_HINT);
    return RowValue(rowId);
}

// ---------------------------------------------------------------------------------------------
// Hover tips: the whole text of a cell that shows it cut, over the cell.

void PointFitDialogFrame::CreateTooltip() {
    m_tooltip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                0, 0, 0, m_window, nullptr, GetModuleHandleW(u"TrmPipe.dll"), nullptr);
    // Without a tip window the list is not subclassed either, so ListProc does not run at all.
    if (!m_tooltip)
        return;
    SendMessageW(m_tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    SendMessageW(m_tooltip, TTM_SETMAXTIPWIDTH, 0, -1);
    SendMessageW(m_tooltip, TTM_SETTIPBKCOLOR, kTipBackground, 0);
    RECT margin{0, 0, 1, 1};
    SendMessageW(m_tooltip, TTM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margin));
    // Set before the procedures are swapped, because both static procedures find their frame
    // through it from their first message on.
    gTipFrame = this;
    m_tipProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PointFitDialogFrame::TipProc)));
    m_listProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PointFitDialogFrame::ListProc)));
}

void PointFitDialogFrame::HideTip() {
    // An x of -1 means that no tip is up. The tool is identified by hwnd and uId, which have to be
    // the same pair TrackHoverTip registers. The deactivation passes through OnTipMessage, which
    // stops the timer.
    if (m_tooltip && m_tipMouse.x != -1) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(m_list);
        SendMessageW(m_tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    }
    m_tipMouse = POINT{-1, -1};
}

// The cell's rectangle as the text stands in it: the number column's text starts past the row's
// marks, the others one pixel further left.
void PointFitDialogFrame::TrackHoverTip(POINT mouse) {
    LVHITTESTINFO hit{};
    hit.pt = mouse;
    SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.iItem < 0 || hit.iItem >= static_cast<INT>(m_rows.size())) {
        HideTip();
        return;
    }
    RECT cell{};
    // LVM_GETSUBITEMRECT reads its request from the rectangle itself: the column in top and the
    // kind of rectangle in left. Both are overwritten by the answer.
    cell.top = hit.iSubItem;
    cell.left = LVIR_BOUNDS;
    SendMessageW(m_list, LVM_GETSUBITEMRECT, hit.iItem, reinterpret_cast<LPARAM>(&cell));
    if (hit.iSubItem == 0) {
        // For column 0 the list returns the bounds of the whole row, so the right edge is worked
        // out from the column's width. With a row height of 16, a left edge of 0 and a width of
        // 60, the text area runs from 30 to 58, and a mouse left of 30 gets no tip.
        cell.right = cell.left + static_cast<int>(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 0, 0)) - 2;
        cell.left += 2 * m_rowHeight - 2;
        if (mouse.x < cell.left) {
            HideTip();
            return;
        }
    } else if (!(HasLockColumn() && hit.iSubItem == 2)) {
        cell.left -= 1;
        cell.right -= 1;
    }
    const TrmStringW text = CellText(hit.iItem, hit.iSubItem);
    const bool hint = HasLockColumn() && hit.iSubItem == 2 && !text.IsEmpty();
    // Text counts as cut once it comes within four pixels of the cell's width: in a cell 28 wide,
    // 23 fits and 24 gets a tip. The lock hint skips this test, as the cell never shows it as
    // text.
    if (text.IsEmpty() || (!hint && TextWidth(m_list, text) < cell.right - cell.left - 4)) {
        HideTip();
        return;
    }
    // A repeated mouse move at the same point leaves the tip as it is. HideTip resets the stored
    // point, so the tip can come up there again.
    if (mouse.x == m_tipMouse.x && mouse.y == m_tipMouse.y)
        return;
    m_tipMouse = mouse;
    m_tipText = text;
    // A cut text is laid over its own cell. The lock hint goes one row height below the cell's
    // bottom, so that it does not cover the icon: a bottom of 40 and a row height of 16 put it at
    // 56.
    POINT corner{cell.left, hint ? cell.bottom + m_rowHeight : cell.top};
    ClientToScreen(m_list, &corner);
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = m_window;
    tool.uId = reinterpret_cast<UINT_PTR>(m_list);
    tool.lpszText = const_cast<LPWSTR>(m_tipText.GetString());
    SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(corner.x, corner.y));
    SendMessageW(m_tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

// The cases only add to the list's behaviour: each message still reaches the list's own procedure
// at the end. Sizing and scrolling drop an open edit first, since its cell would move away from
// under the editor.
LRESULT CALLBACK PointFitDialogFrame::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PointFitDialogFrame* self = gTipFrame;
    if (!self || window != self->m_list)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_MOUSEMOVE:
        self->TrackLockIcon(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        self->TrackHoverTip(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        break;
    case WM_LBUTTONDOWN: self->PressLockIcon(true); break;
    case WM_LBUTTONUP: self->PressLockIcon(false); break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN: self->HideTip(); break;
    case WM_SIZE:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: self->EndEdit(false); break;
    default: break;
    }
    return CallWindowProcW(self->m_listProc, window, message, wParam, lParam);
}

LRESULT CALLBACK PointFitDialogFrame::TipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PointFitDialogFrame* self = gTipFrame;
    return self && window == self->m_tooltip ? self->OnTipMessage(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

// The tip runs a timer while it shows and goes when the cursor leaves it; a press on it goes
// through to the list beneath.
LRESULT PointFitDialogFrame::OnTipMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND tip = m_tooltip;
    switch (message) {
    case TTM_TRACKACTIVATE:
        // TrackHoverTip activates the tip again with every move it follows, so the timer is
        // started only when none is running.
        if (wParam && !m_tipTimer)
            m_tipTimer = SetTimer(tip, kTipTimerId, kTipTimerPeriod, nullptr);
        if (!wParam && m_tipTimer) {
            KillTimer(tip, kTipTimerId);
            m_tipTimer = 0;
        }
        break;
    case WM_TIMER: {
        if (wParam != kTipTimerId)
            break;
        POINT cursor{};
        RECT shown{};
        GetCursorPos(&cursor);
        GetWindowRect(tip, &shown);
        // The lock hint is exempt because it stands below its cell, where the cursor is outside it
        // from the start; the timer would remove it at once. It goes with the next mouse move off
        // the cell or a key press in the list.
        if (!PtInRect(&shown, cursor) && m_tipText != ResString(IDS_BEND_LOCK_HINT))
            HideTip();
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The press comes in the tip's client coordinates and the list needs its own. With client
        // origins at (100, 200) for the tip and (80, 150) for the list, (5, 5) becomes (25, 55).
        // This is done before the tip is hidden.
        MapWindowPoints(tip, m_list, &at, 1);
        HideTip();
        PostMessageW(m_list, message, wParam, MAKELPARAM(at.x, at.y));
        return 0;
    }
    // MA_NOACTIVATE keeps the activation where it is without discarding the mouse message.
    case WM_MOUSEACTIVATE: HideTip(); return MA_NOACTIVATE;
    case WM_MOUSEWHEEL:
        HideTip();
        // Wheel messages carry screen coordinates, so lParam goes on unchanged. ListProc receives
        // it and drops an open edit before the list scrolls.
        return SendMessageW(m_list, message, wParam, lParam);
    default: break;
    }
    return CallWindowProcW(m_tipProc, tip, message, wParam, lParam);
}
