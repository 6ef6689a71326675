// The point-fitting dialog frame: the modal or modeless run, the owner-drawn rows, the value
// clicks (a menu of fixed choices or the in-place editor), and the keyboard hook that gives
// Enter, Esc and Tab their meaning while the host runs the message loop.
#include "pointfitdlg.h"

#include <algorithm>
#include <vector>

#include "fitsettings.h"
#include "pipe/pipedialogs.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/monitor.h"
#include "uxctl/uxctl.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/debug.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"

namespace {

constexpr INT kTemplate = 1150;
constexpr INT kListId = 1291;
// The in-place editor's own id, so that scripts can type into it.
constexpr INT kEditorId = IDC_PF_EDITOR;
constexpr WORD kCommandHelp = 57670;
constexpr UINT kHostIcon = 101;
constexpr COLORREF kBackground = 0xFFFFFF;
constexpr COLORREF kReadOnlyFill = 0xDEDEDE;
// COLORREF keeps red in its low byte, so 0x0000FF is pure red, not blue.
constexpr COLORREF kInvalidText = 0x0000FF;

// The dialog template and the editor belong to this library, so its own handle is asked for by
// name; a null name would give the host program's module.
HMODULE Module() {
    return GetModuleHandleW(u"TrmPipe.dll");
}

// The window a 3D preview draws in.
bool IsPreviewWindow(HWND window) {
    // A failed call leaves the zero-filled buffer empty, so a window that has no class to give
    // counts as no preview.
    WCHAR name[256] = {};
    GetClassNameW(window, name, 255);
    return TrmStringW(name).EqualsNoCase(u"TRM_GL_PREVIEW");
}

constexpr INT kIconSize = 16;
// A heading's text leaves 6 pixels free on each side of its header item; a cell's text starts 3
// pixels in and ends one short of the cell's right edge.
constexpr int kHeadingMargins = 12;
constexpr int kCellMargins = 4;
constexpr COLORREF kLockImagesBackground = 0x00FFFF;

// The two lock icons of the platform's common images: 0 fixed, 1 free.
HIMAGELIST LockImages() {
    // The caller owns the returned list; OnDestroy destroys it.
    const HIMAGELIST images = ImageList_Create(kIconSize, kIconSize, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (!images)
        return nullptr;
    ImageList_SetBkColor(images, kLockImagesBackground);
    // The order here fixes the image indices that DrawLockCell draws by: the locked icon becomes
    // 0, the unlocked one 1.
    for (const INT index : {kCommonImageLocked, kCommonImageUnlocked}) {
        const HICON icon = ImageList_GetIcon(GetCommonImageList16x16(), index, ILD_NORMAL);
        ImageList_AddIcon(images, icon);
        // The image list keeps its own copy of the picture, while ImageList_GetIcon makes an icon
        // that its caller has to destroy.
        DestroyIcon(icon);
    }
    return images;
}

// The frame of the dialog whose keyboard hook runs: one open dialog at a time.
PointFitDialogFrame* gHookedDialog = nullptr;

}  // namespace

PointFitDialogFrame::PointFitDialogFrame() : m_margin(2 * GetSystemMetrics(SM_CXDLGFRAME)) {}

PointFitDialogFrame::~PointFitDialogFrame() = default;

// Returns 1 for OK and 2 for anything else. Without a monitor the dialog is modal and Windows runs
// the message loop; with one it is modeless, the parent is disabled by hand, and the loop below
// waits in the host's input call.
INT PointFitDialogFrame::Run(HWND parent, IEntityMonitor* monitor) {
    m_monitor = nullptr;
    m_parent = parent;
    if (!monitor) {
        const INT_PTR result = DialogBoxParamW(Module(), MAKEINTRESOURCEW(kTemplate), parent, &DialogProc,
                                               reinterpret_cast<LPARAM>(this));
        // A dialog that could not be created gives -1 or 0 here and so also counts as cancelled.
        return result == IDOK ? 1 : 2;
    }
    // Finish tells the two modes apart by this pointer, so it stays set for as long as the
    // modeless window is open and is cleared on the way out.
    m_monitor = monitor;
    if (parent)
        EnableWindow(parent, FALSE);
    // WM_INITDIALOG is handled inside this call, so m_window is already set when it returns and
    // the handle itself need not be kept.
    CreateDialogParamW(Module(), MAKEINTRESOURCEW(kTemplate), parent, &DialogProc, reinterpret_cast<LPARAM>(this));
    if (m_window)
        ShowWindow(m_window, SW_SHOW);
    // -1 means that the dialog is still open; Finish or the input loop puts 1 or 2 in its place.
    m_result = -1;
    // A window closed from outside ends the loop too, because OnDestroy clears m_window.
    while (m_window && IsWindow(m_window) && m_result == -1) {
        PipeGeometryItem item;
        INT kind = 0;
        const INT answer = monitor->getInput(u"", 0, &item, 0, &kind);
        // Esc or Enter given to the host ends the dialog as cancelled, and so does an input
        // nobody is there to answer (asked again, it would never end).
        if (kind == kTmInputEsc || kind == kTmInputEnter || answer == kTmInputAborted)
            m_result = 2;
    }
    // The window went away without a result: that is a cancel.
    if (m_result == -1)
        m_result = 2;
    if (m_window && IsWindow(m_window))
        DestroyWindow(m_window);
    if (parent)
        EnableWindow(parent, TRUE);
    m_monitor = nullptr;
    return m_result;
}

// The frame's address travels in the creation parameter and is kept in the window's user data.
// Messages that come before WM_INITDIALOG find null there and get the default handling. The frame
// must outlive its window, as the stored pointer is used until the last message.
INT_PTR CALLBACK PointFitDialogFrame::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
        reinterpret_cast<PointFitDialogFrame*>(lParam)->m_window = window;
    }
    auto* self = reinterpret_cast<PointFitDialogFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->OnMessage(message, wParam, lParam) : 0;
}

INT_PTR PointFitDialogFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: OnInit(); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_SIZE: Layout(LOWORD(lParam), HIWORD(lParam)); return TRUE;
    case WM_CLOSE: Finish(2); return TRUE;
    case WM_GETMINMAXINFO:
        // Windows asks for this while the border is dragged; OnInit took the limit from the size
        // the template gives.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = POINT{m_minimumTrack.cx, m_minimumTrack.cy};
        return TRUE;
    case WM_MEASUREITEM:
        // OnInit works out the height before it makes the list owner-drawn, so the value is ready
        // when the list asks for it.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = m_rowHeight;
        return TRUE;
    case WM_DRAWITEM: DrawRow(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->idFrom == kListId && header->code == NM_CLICK) {
            const auto* click = reinterpret_cast<NMITEMACTIVATE*>(lParam);
            // The pressed look is dropped first, because the click may open a menu that does not
            // return until the person has chosen.
            PressLockIcon(false);
            OnListClick(click->iItem, click->iSubItem);
        }
        if (header->code == TTN_GETDISPINFOW)
            return ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        // The header is a child of the list and not of the dialog, so it is recognised by the
        // handle the list gives for it and not by a control id.
        if (m_list && header->hwndFrom == reinterpret_cast<HWND>(SendMessageW(m_list, LVM_GETHEADER, 0, 0)))
            return OnHeaderNotify(*header, lParam);
        return TRUE;
    }
    case WM_HELP: gpTmContext->showHelp(HelpTopic()); return TRUE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
    default: return FALSE;
    }
}

void PointFitDialogFrame::OnInit() {
    CurrentDialog() = this;
    gHookedDialog = this;
    // The hook covers this thread alone, which is why no module handle is passed. OnDestroy must
    // remove it, or it would outlive the dialog.
    if (!m_hook)
        m_hook = SetWindowsHookExW(WH_KEYBOARD, &KeyboardHook, nullptr, GetCurrentThreadId());
    m_list = GetDlgItem(m_window, kListId);
    RECT frame;
    GetWindowRect(m_window, &frame);
    // The dialog may shrink to a margin less than its first size, in each direction: opened at 500
    // by 300 with a margin of 6, it stops at 494 by 294.
    m_minimumTrack = SIZE{frame.right - frame.left - m_margin, frame.bottom - frame.top - m_margin};
    TrmStringW caption;
    LoadResString(caption, CaptionId());
    SetWindowTextW(m_window, caption);
    if (gpTmContext)
        SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpTmContext->getIcon(kHostIcon)));
    const HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    const HDC dc = GetDC(m_window);
    // The font must be selected before measuring; otherwise the metrics would be those of the
    // device context's default font and the row height would not fit the text.
    SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    ReleaseDC(m_window, dc);
    // Four pixels more than the font's height: a 13 pixel font gives rows of 17.
    m_rowHeight = metrics.tmHeight + 4;
    InsertColumns();
    SetWindowLongPtrW(m_list, GWL_STYLE, GetWindowLongPtrW(m_list, GWL_STYLE) | WS_TABSTOP | LVS_OWNERDRAWFIXED |
                                             LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT);
    SendMessageW(m_list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // Without a lock column the list stays null, which turns off the drawing of icons and the
    // mouse tracking.
    if (HasLockColumn())
        m_lockImages = LockImages();
    // The editor starts hidden and without size; StartEdit places it over a cell. It is a child of
    // the dialog and not of the list, so its EN_KILLFOCUS arrives in OnCommand.
    m_editor = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0,
                               m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditorId)), Module(), nullptr);
    SendMessageW(m_editor, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageW(m_list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The views are made before RefreshList, which ends by redrawing the preview.
    CreateViews();
    RefreshList();
    SaveView();
}

void PointFitDialogFrame::OnDestroy() {
    // The shared pointers are cleared only while they still name this dialog, so one opened since
    // then keeps its own.
    if (CurrentDialog() == this)
        CurrentDialog() = nullptr;
    if (gHookedDialog == this)
        gHookedDialog = nullptr;
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
    m_hook = nullptr;
    DestroyViews();
    if (m_lockImages)
        ImageList_Destroy(m_lockImages);
    m_lockImages = nullptr;
    // The lock state goes back to its start, so that the same frame can be run again.
    m_hotLockRow = -1;
    m_lockPressed = false;
    if (m_editor)
        DestroyWindow(m_editor);
    m_editor = nullptr;
    m_list = nullptr;
    // Cleared last: the steps above may still need the window, and Run's loop takes null as the
    // end of the dialog.
    m_window = nullptr;
}

void PointFitDialogFrame::InsertColumns() {
    TrmStringW number, parameter, value;
    LoadResString(number, IDS_POINTFIT_NUMBER);
    LoadResString(parameter, IDS_POINTFIT_PARAMETER);
    LoadResString(value, IDS_POINTFIT_VALUE);
    std::vector<INT> rows;
    ListRows(rows);
    // The rows are numbered from 1, so the count is also the last row's number.
    const TrmStringW lastNumber = NumberText(static_cast<double>(rows.size()));
    const HDC dc = GetDC(m_list);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE ww{}, heading{}, last{};
    GetTextExtentPoint32W(dc, u"WW", 2, &ww);
    GetTextExtentPoint32W(dc, number.GetString(), number.GetLength(), &heading);
    GetTextExtentPoint32W(dc, lastNumber.GetString(), lastNumber.GetLength(), &last);
    ReleaseDC(m_list, dc);
    m_minimumColumn = ww.cx;
    RECT client;
    GetClientRect(m_list, &client);
    const int width = client.right - client.left;
    const bool lock = HasLockColumn();
    // "WW" holds a row number in the fonts the layout was made for; in any other the number
    // column still shows its heading and the last row's number whole (within the margins of the
    // header and of the cell), and the parameter column gives up what that takes more.
    const int numberWidth = std::max({static_cast<int>(ww.cx), static_cast<int>(heading.cx) + kHeadingMargins,
                                      static_cast<int>(last.cx) + kCellMargins});
    // With a list 400 wide, "WW" 20 wide and a number column of 20, the caption gets 240 - 20 - 20
    // = 200, the lock 20 and the value 160, which fills the 400. Without the lock column the
    // caption gets 220.
    const struct {
        const TrmStringW* text;
        int width;
    } columns[] = {{&number, numberWidth},
                   {&parameter, static_cast<int>(0.6 * width) - (lock ? 1 : 0) * ww.cx - numberWidth},
                   {nullptr, ww.cx},
                   {&value, static_cast<int>(0.4 * width)}};
    const TrmStringW empty;
    int index = 0;
    for (const auto& column : columns) {
        // The entry without a text is the lock column. When it is left out the index does not
        // advance, so the value column is 2 instead of 3, as the clicks and the drawing expect.
        if (!column.text && !lock)
            continue;
        LVCOLUMNW item{};
        item.mask = LVCF_TEXT | LVCF_WIDTH;
        item.pszText = const_cast<LPWSTR>((column.text ? *column.text : empty).GetString());
        item.cx = column.width;
        SendMessageW(m_list, LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&item));
    }
}

// Six significant digits without trailing zeros: 12.50 shows as 12.5, and 1234567 as 1.23457e+06.
// The editor starts from such a text where RowValue uses it.
TrmStringW PointFitDialogFrame::NumberText(double value) {
    TrmStringW text;
    text.Format(u"%g", value);
    return text;
}

// The message names the value the row keeps, read through RowValue, so a caller that has already
// changed the value must put the old one back first.
void PointFitDialogFrame::RefuseTypedValue(INT rowId, const TrmStringW& text, UINT reasonId, double bound) const {
    TrmStringW message;
    const TrmStringW caption = RowCaption(rowId), value = RowValue(rowId);
    // The text for a negative value has no place for a bound, so the arguments differ; one too
    // many would shift the value out of its place.
    if (reasonId != IDS_TYPED_NEGATIVE)
        message.Format(ResString(reasonId), caption.GetString(), text.GetString(), NumberText(bound).GetString(),
                       value.GetString());
    else
        message.Format(ResString(reasonId), caption.GetString(), text.GetString(), value.GetString());
    gpTmContext->showMessage(message);
}

// Asks for the rows anew, since which rows there are can depend on the values: a simple joint has
// three, a butt strap six. The list's item i always stands for m_rows[i], which drawing and clicks
// rely on.
void PointFitDialogFrame::RefreshList() {
    if (!m_list)
        return;
    m_rows.clear();
    ListRows(m_rows);
    SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        const TrmStringW caption = RowCaption(m_rows[i]);
        item.pszText = const_cast<LPWSTR>(caption.GetString());
        item.lParam = m_rows[i];
        SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Each change of a value that ends in a refresh also decides anew whether OK can be pressed.
    EnableWindow(GetDlgItem(m_window, IDOK), OkAllowed());
    InvalidateRect(m_list, nullptr, TRUE);
    RedrawPreview();
}

void PointFitDialogFrame::Layout(int width, int height) {
    const HWND ok = GetDlgItem(m_window, IDOK), cancel = GetDlgItem(m_window, IDCANCEL);
    if (!ok || !cancel || !m_list)
        return;
    // The editor sits at a fixed place over its cell, so it is closed before the list changes
    // size.
    EndEdit(false);
    RECT button, list;
    GetWindowRect(ok, &button);
    const int W = button.right - button.left, H = button.bottom - button.top, d = m_margin;
    GetWindowRect(m_list, &list);
    // Window rectangles come in screen coordinates, while SetWindowPos wants a child's place in
    // its parent's.
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&list), 2);
    // Three margins: above the list, between it and the buttons, and below them. A height of 400
    // with buttons of 23 and a margin of 6 leaves 359.
    const int listHeight = height - H - 3 * d;
    SetWindowPos(m_list, nullptr, list.left, list.top, list.right - list.left, listHeight, SWP_NOZORDER);
    const HWND picture = GetDlgItem(m_window, 1292);
    if (picture) {
        RECT place;
        GetWindowRect(picture, &place);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&place), 2);
        // The picture takes the width the list leaves: 600 wide with a list of 280 and a margin of
        // 6 gives 302.
        SetWindowPos(picture, nullptr, place.left, place.top, width - (list.right - list.left) - 3 * d, listHeight,
                     SWP_NOZORDER);
    }
    SetWindowPos(cancel, nullptr, width - d - W, height - d - H, W, H, SWP_NOZORDER);
    SetWindowPos(ok, nullptr, width - 2 * d - 2 * W, height - d - H, W, H, SWP_NOZORDER);
    for (const HWND bar : {GetDlgItem(m_window, IDC_PF_TOOLBAR), m_toolbar})
        if (bar)
            SetWindowPos(bar, nullptr, d, height - d - H, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT strip{button.left - 1, 0, width, height};
    // Only the first point is mapped: the left edge comes from the OK button's old screen
    // position, while right and bottom are already client coordinates. The strip repainted thus
    // starts a pixel left of where OK stood before the move.
    MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&strip), 1);
    strip.top = 0;
    InvalidateRect(m_window, &strip, TRUE);
    RedrawPreview();
}

// The cell is passed by value, so trimming it for the text leaves the caller's rectangle alone.
void PointFitDialogFrame::DrawCell(HDC dc, RECT cell, const TrmStringW& text, COLORREF fill, COLORREF colour) {
    const HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &cell, brush);
    DeleteObject(brush);
    const HBRUSH grid = CreateSolidBrush(GetSysColor(COLOR_INACTIVECAPTION));
    FrameRect(dc, &cell, grid);
    DeleteObject(grid);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    cell.left += 3;
    cell.right -= 1;
    // DT_NOPREFIX shows an ampersand in a text as it is instead of underlining the next letter.
    DrawTextW(dc, text, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PointFitDialogFrame::DrawRow(const DRAWITEMSTRUCT& draw) {
    const INT row = static_cast<INT>(draw.itemID);
    // A paint can come while the list and m_rows differ, since RefreshList replaces the rows
    // first; an item without a row is not drawn.
    if (row < 0 || row >= static_cast<INT>(m_rows.size()))
        return;
    const INT rowId = m_rows[row];
    const bool lock = HasLockColumn();
    const INT columns = lock ? 4 : 3;
    for (INT column = 0; column < columns; ++column) {
        RECT cell{};
        // LVM_GETSUBITEMRECT reads its question from the rectangle it fills: the column in top,
        // the wanted part in left. Both must therefore be set again for each cell.
        cell.top = column;
        cell.left = LVIR_BOUNDS;
        SendMessageW(m_list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
        // For column 0 the bounds are those of the whole row, so the right edge is cut back to the
        // column's width.
        if (column == 0)
            cell.right = cell.left + static_cast<int>(SendMessageW(m_list, LVM_GETCOLUMNWIDTH, 0, 0));
        const Column kind = column == 0 ? kColumnNumber : column == 1 ? kColumnCaption
                                                        : lock && column == 2 ? kColumnLock : kColumnValue;
        TrmStringW text;
        COLORREF fill = kBackground, colour = 0;
        if (kind == kColumnNumber) {
            text.Format(u"%d", row + 1);
        } else if (kind == kColumnCaption) {
            text = RowCaption(rowId);
            fill = CaptionFill(rowId);
        } else if (kind == kColumnLock) {
            DrawLockCell(draw.hDC, cell, row, rowId);
            continue;
        } else {
            text = RowValue(rowId);
            fill = RowEditable(rowId) ? kBackground : kReadOnlyFill;
            colour = RowValueRed(rowId) ? kInvalidText : 0;
        }
        DrawCell(draw.hDC, cell, text, fill, colour);
    }
}

// A fixed value's lock is a pressed button; an unfixed one is flat, raised while the mouse is
// over it and pressed while the left button is held on it.
void PointFitDialogFrame::DrawLockCell(HDC dc, const RECT& cell, INT row, INT rowId) {
    const INT icon = LockIcon(rowId);
    // A negative icon means a row without a lock, which gets a plain cell; a read-only row shows
    // its icon without the button look.
    const bool button = icon >= 0 && RowEditable(rowId);
    DrawCell(dc, cell, TrmStringW(), button ? GetSysColor(COLOR_BTNFACE) : kBackground, 0);
    if (icon < 0 || !m_lockImages)
        return;
    const bool fixed = icon == kCommonImageLocked;
    const bool hot = button && row == m_hotLockRow;
    const bool pressed = fixed || (hot && m_lockPressed);
    if (pressed || hot)
        DrawEdgeRect(dc, pressed, cell);
    const INT shift = pressed ? 1 : 0;
    // The icon is centred and moves a pixel right and down when pressed: in a cell 20 wide it
    // starts 2 pixels in, or 3 when pressed.
    ImageList_Draw(m_lockImages, fixed ? 0 : 1, dc, cell.left + (cell.right - cell.left - kIconSize) / 2 + shift,
                   cell.top + (cell.bottom - cell.top - kIconSize) / 2 + shift, ILD_TRANSPARENT);
}

void PointFitDialogFrame::TrackLockIcon(POINT mouse) {
    if (!m_lockImages)
        return;
    LVHITTESTINFO hit{};
    hit.pt = mouse;
    SendMessageW(m_list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // Column 2 is the lock column whenever the images exist. The row is checked against m_rows
    // before it is used as an index, as a point off the rows gives -1.
    const bool onIcon = hit.iItem >= 0 && hit.iItem < static_cast<INT>(m_rows.size()) && hit.iSubItem == 2 &&
                        LockIcon(m_rows[hit.iItem]) >= 0 && RowEditable(m_rows[hit.iItem]);
    const INT hot = onIcon ? hit.iItem : -1;
    // Mouse moves come in large numbers; the list is repainted only when the icon under the mouse
    // changes.
    if (hot == m_hotLockRow)
        return;
    m_hotLockRow = hot;
    m_lockPressed = false;
    InvalidateRect(m_list, nullptr, FALSE);
}

void PointFitDialogFrame::PressLockIcon(bool pressed) {
    if (m_hotLockRow < 0 || m_lockPressed == pressed)
        return;
    m_lockPressed = pressed;
    InvalidateRect(m_list, nullptr, FALSE);
}

void PointFitDialogFrame::OnListClick(INT row, INT column) {
    if (row < 0 || row >= static_cast<INT>(m_rows.size()))
        return;
    const INT rowId = m_rows[row];
    // A read-only row takes no click at all, on its lock either.
    if (!RowEditable(rowId))
        return;
    const bool lock = HasLockColumn();
    if (lock && column == 2) {
        OnLockClicked(rowId);
        InvalidateRect(m_list, nullptr, TRUE);
        return;
    }
    if (column != (lock ? 3 : 2))
        return;
    std::vector<std::pair<INT, UINT>> items;
    RowMenu(rowId, items);
    // An empty menu is how a row says that its value is typed.
    if (items.empty())
        StartEdit(rowId, row);
    else
        ShowMenu(rowId, row);
}

void PointFitDialogFrame::ShowMenu(INT rowId, INT row) {
    std::vector<std::pair<INT, UINT>> items;
    RowMenu(rowId, items);
    const HMENU menu = CreatePopupMenu();
    for (const auto& [command, stringId] : items) {
        TrmStringW text;
        LoadResString(text, stringId);
        AppendMenuW(menu, MF_STRING, command, text);
    }
    RECT cell{};
    cell.top = HasLockColumn() ? 3 : 2;
    cell.left = LVIR_BOUNDS;
    SendMessageW(m_list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    POINT corner{cell.left, cell.top};
    ClientToScreen(m_list, &corner);
    // TPM_RETURNCMD gives the choice back here and sends no WM_COMMAND, so item ids cannot clash
    // with those in OnCommand. 0 means nothing was chosen, so an item's id must be above 0.
    const INT chosen = static_cast<INT>(TrackPopupMenu(menu, TPM_RETURNCMD, corner.x, corner.y, 0, m_window, nullptr));
    DestroyMenu(menu);
    if (chosen > 0)
        ApplyMenuChoice(rowId, chosen);
    RefreshList();
}

void PointFitDialogFrame::StartEdit(INT rowId, INT row) {
    RECT cell{};
    cell.top = HasLockColumn() ? 3 : 2;
    cell.left = LVIR_BOUNDS;
    SendMessageW(m_list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    // The cell is given in the list's coordinates, but the editor is placed in the dialog's.
    MapWindowPoints(m_list, m_window, reinterpret_cast<POINT*>(&cell), 2);
    // The editor is a little larger than the cell, to make room for its border: a cell from 100 to
    // 260 and from 40 to 57 gets an editor from 99 to 261 and from 38 to 58.
    SetWindowPos(m_editor, HWND_TOP, cell.left - 1, cell.top - 2, cell.right - cell.left + 2,
                 cell.bottom - cell.top + 3, 0);
    SetWindowTextW(m_editor, RowValue(rowId));
    ShowWindow(m_editor, SW_SHOW);
    SetFocus(m_editor);
    // The whole text is selected, so that typing replaces it.
    SendMessageW(m_editor, EM_SETSEL, 0, -1);
    m_editRow = row;
    // 0 stands for no open edit in EndEdit and OnKey, so no editable row may have that id.
    m_editRowId = rowId;
    OnEditStarted(rowId);
}

// Enter applies the typed value; Esc, scrolling or sizing drop it. Either way the list is shown
// anew and the edit state goes back to none.
void PointFitDialogFrame::EndEdit(bool apply) {
    if (m_editRowId == 0)
        return;
    const INT rowId = m_editRowId;
    // The state is cleared before anything else happens: hiding the editor, or a message shown
    // about the value, takes the focus from it, and the EN_KILLFOCUS that follows calls EndEdit
    // again. That inner call finds 0 and leaves at once.
    m_editRowId = 0;
    m_editRow = -1;
    if (apply) {
        // At most 254 characters are read, as the count of 255 includes the closing null.
        WCHAR buffer[256] = {};
        GetWindowTextW(m_editor, buffer, 255);
        ApplyTypedValue(rowId, TrmStringW(buffer));
    }
    ShowWindow(m_editor, SW_HIDE);
    AfterEditEnds(!apply);
    RefreshList();
}

void PointFitDialogFrame::OnCommand(WORD id, WORD code) {
    if (code == EN_KILLFOCUS) {
        // Leaving the editor drops what was typed; only Enter applies a value.
        EndEdit(false);
        return;
    }
    // OkAllowed is asked again and not left to the disabled button, so an IDOK from elsewhere is
    // held to the same rule; when refused, it is ignored.
    if (id == IDOK && OkAllowed())
        Finish(1);
    else if (id == IDCANCEL)
        Finish(2);
    else if (id == kCommandHelp)
        gpTmContext->showHelp(HelpTopic());
    else if (id == ID_PF_VIEW_XY)
        ResetView();
    else if (id == ID_PF_SECTIONAL)
        ToggleSectionalView();
}

void PointFitDialogFrame::Finish(INT result) {
    m_result = result;
    // EndDialog is meant for modal dialogs only. In the modeless run the host's input is cancelled
    // instead, and Run destroys the window after its loop.
    if (m_monitor) {
        m_monitor->cancelInput();
        return;
    }
    EndDialog(m_window, result == 1 ? IDOK : IDCANCEL);
}

// Returns true when the key has been used and must go no further.
bool PointFitDialogFrame::OnKey(WPARAM key) {
    const HWND focus = GetFocus();
    // GetKeyState is negative while a key is down, so Ctrl+Tab is left to the host, as is Tab when
    // the focus lies outside this dialog.
    if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && (focus == m_window || IsChild(m_window, focus))) {
        SendMessageW(m_window, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
        return true;
    }
    if (key == VK_HOME && focus && IsPreviewWindow(focus)) {
        // Home in the preview goes through the command for the XY view, so both end in ResetView.
        SendMessageW(m_window, WM_COMMAND, ID_PF_VIEW_XY, 0);
        return true;
    }
    // Enter and Esc are taken only while a value is being edited; at other times they keep their
    // usual meaning for the dialog or the host.
    if (focus != m_editor || m_editRowId == 0)
        return false;
    if (key == VK_RETURN) {
        EndEdit(true);
        return true;
    }
    if (key == VK_ESCAPE) {
        EndEdit(false);
        return true;
    }
    return false;
}

LRESULT CALLBACK PointFitDialogFrame::KeyboardHook(int code, WPARAM key, LPARAM flags) {
    // Bit 31 is set when a key is released, so a held key's repeats count as presses.
    const bool keyDown = !(flags & 0x80000000);
    // HC_ACTION leaves out messages that were only peeked at and stay in the queue, which would
    // otherwise be handled twice. Returning 1 keeps the key from its window and from the dialog's
    // own handling, where Enter would mean OK.
    if (code == HC_ACTION && keyDown && gHookedDialog && gHookedDialog->OnKey(key))
        return 1;
    return CallNextHookEx(nullptr, code, key, flags);
}
