// The value panel's window: creation with its tool bar and caption widths, showing it beside
// the cursor for what the piping command edits, and its layout for the current mode.
#include "routevaluepanel.h"

#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "tmtyp/context.h"
#include "tmtyp/notificator.h"
#include "uxctl/uxctl.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/module.h"

namespace {

// An index into the list GetCommonImageList16x16 returns, not into the panel's own list, where the
// same picture becomes image 0.
constexpr INT kMeasureImage = 99;
constexpr INT kPanelIcon = 101;
constexpr UINT kLineKind = 256;
constexpr INT kMargin = 5;
// A bit of a segment's flags. ShowForSegment sets it when the end point cannot move and clears it
// when the start point cannot, so set goes with the start point and clear with the end point.
constexpr UINT kSideBit = 0x20;

// Indexed by code minus kFirstCode, so the order is fixed: code 6 is the point caption and code 14
// the one-sided one. kShortCaptions must keep the same order.
constexpr UINT kLongCaptions[EditModeCaptions::kCodeCount] = {
    IDS_VP_POINT_LONG,       IDS_VP_SEGMENT_LONG,   IDS_VP_BRANCH_LONG,
    IDS_VP_CENTER_LONG,      IDS_VP_TERMINAL_LONG,  IDS_VP_SYMMETRICAL_LONG,
    IDS_VP_DYNAMICAL_LONG,   IDS_VP_TERMINAL_BRANCH_LONG, IDS_VP_ONE_SIDED_LONG};
constexpr UINT kShortCaptions[EditModeCaptions::kCodeCount] = {
    IDS_VP_POINT,     IDS_VP_SEGMENT,    IDS_VP_BRANCH,          IDS_VP_CENTER,   IDS_VP_TERMINAL,
    IDS_VP_SYMMETRICAL, IDS_VP_DYNAMICAL, IDS_VP_TERMINAL_BRANCH, IDS_VP_ONE_SIDED};

// How the panel looks for each dimension edit mode 1 to 11.
struct DimensionLook {
    UINT caption;
    // The images for the set value and change side buttons, as indices into the panel's own image
    // list.
    INT setImage;
    INT sideImage;
    // The code from 6 to 14 that picks the caption and, through GroupOf, the group whose width the
    // button keeps.
    INT code;
};
// Indexed by edit mode minus 1. Modes 6 to 11 come in pairs that share a code: mode 7 reads entry
// 6 and gives code 9, as mode 6 does. ModesOfCode maps a code back to a mode, so the two must
// change together.
constexpr DimensionLook kDimensionLooks[11] = {
    {IDS_VP_RADIAL, 1, 3, 11},  {IDS_VP_RADIAL, 1, 3, 14},  {IDS_VP_LINEAR, 1, 2, 6},
    {IDS_VP_LINEAR, 1, 2, 7},   {IDS_VP_LINEAR, 1, 2, 8},   {IDS_VP_ANGULAR, 4, 5, 9},
    {IDS_VP_ANGULAR, 4, 5, 9},  {IDS_VP_ANGULAR, 4, 5, 10}, {IDS_VP_ANGULAR, 4, 5, 10},
    {IDS_VP_ANGULAR, 4, 5, 13}, {IDS_VP_ANGULAR, 4, 5, 13},
};

// The partner capability of each active side, and the capabilities of the other pairs.
struct ActiveSide {
    INT active;
    INT partner;
};
// Flags 0x102 match the first entry, active 0x100 with partner 0x02, so the side can be switched.
// Flags 0x104 match no entry here, because 0x100 is paired with 0x02 and not with 0x04.
constexpr ActiveSide kPartners[] = {{0x100, 0x02}, {0x200, 0x01}, {0x400, 0x08},
                                    {0x800, 0x04}, {0x1000, 0x20}, {0x2000, 0x10}};
// Here a match needs one bit of each mask. Flags 0x104 match the first entry, since 0x300 covers
// 0x100 and 0x3C covers 0x04; flags 0x102 do not, as 0x02 lies outside 0x3C.
constexpr ActiveSide kOtherPairs[] = {{0x300, 0x3C}, {0xC00, 0x33}, {0x3000, 0x0F}};

// Without TBIF_BYINDEX in the mask the toolbar takes the WPARAM as a command id, so the inserted
// separator does not matter here. Text and state stay as they are because the mask names the image
// alone.
void SetButtonImage(HWND toolbar, INT id, INT image) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_IMAGE;
    info.iImage = image;
    SendMessageW(toolbar, TB_SETBUTTONINFOW, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
}

}  // namespace

// The captions are a member of ValuePanel, so these strings are loaded when the panel object is
// constructed, before its window exists. The widest captions stay empty until MeasureCaptions has
// a toolbar to measure with.
EditModeCaptions::EditModeCaptions() {
    for (INT i = 0; i < kCodeCount; ++i) {
        LoadResString(longCaptions[i], kLongCaptions[i]);
        LoadResString(shortCaptions[i], kShortCaptions[i]);
    }
    LoadResString(measureDistance, IDS_RW_MEASURE_DISTANCE);
    LoadResString(measureAngle, IDS_RW_MEASURE_ANGLE);
}

// Codes 9, 10 and 13 are one group although they are not adjacent. Code 12 has no case and lands
// in group 3, as does a code outside 6 to 14.
INT EditModeCaptions::GroupOf(INT code) {
    switch (code) {
    case 6:
    case 7:
    case 8: return 0;
    case 9:
    case 10:
    case 13: return 1;
    case 11:
    case 14: return 2;
    default: return 3;
    }
}

// DestroyWindow sends WM_DESTROY before it returns, so OnDestroy still runs on a living object and
// releases the brushes, icon and image list there.
ValuePanel::~ValuePanel() {
    if (IsWindow(window))
        DestroyWindow(window);
}

INT ShowValuePanel(ValuePanel& panel, trmCmdPiping* command, HWND parent) {
    if (!command)
        return -1;
    // Must be set before the dialog is created: WM_INITDIALOG arrives inside CreateDialogParamW,
    // and ValuePanelProc destroys the window if the panel has no command. The same handler stores
    // the window handle in the panel.
    panel.command = command;
    CreateDialogParamW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDD_RW_VALUE_PANEL), parent,
                       ValuePanel::ValuePanelProc, reinterpret_cast<LPARAM>(&panel));
    return 0;
}

bool ValuePanel::InMode(INT mode) const {
    return command && command->EditState().mode == mode;
}

// The check state of the button is itself the lock; there is no separate flag. Code that locks or
// unlocks the panel does it through CheckToolbarButton.
bool ValuePanel::Locked() const {
    return IsToolbarButtonChecked(toolbar, kLockButton);
}

bool ValuePanel::LockedText(TrmStringW& text) const {
    if (!IsWindow(window) || !Locked())
        return false;
    // Cleared before the enabled test, so a locked panel with a disabled edit returns true with an
    // empty text instead of the caller's old one.
    text = TrmStringW();
    if (!IsWindowEnabled(edit))
        return true;
    WCHAR buffer[256] = {};
    GetWindowTextW(edit, buffer, 256);
    text = TrmStringW(buffer);
    return true;
}

// A width in pixels. MeasureCaptions and ShowCode both use this measure, which is what lets
// ShowCode subtract a caption's width from its group's width.
INT ValuePanel::TextWidth(const TrmStringW& text) const {
    const HDC dc = GetDC(toolbar);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
    ReleaseDC(toolbar, dc);
    return size.cx;
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void ValuePanel::OnInitDialog() {
    RECT rect;
    GetWindowRect(window, &rect);
    // The size the dialog template gave. SizeToFit replaces the width later but goes on using this
    // height.
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    menuColour = GetSysColor(COLOR_MENU);
    highlightColour = GetSysColor(COLOR_HIGHLIGHT);
    menuTextColour = GetSysColor(COLOR_MENUTEXT);
    highlightTextColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    // The brushes belong to the panel until OnDestroy deletes them. DrawMenuItem paints with them
    // and with the colours read above, which are taken once per window.
    menuBrush = CreateSolidBrush(menuColour);
    highlightBrush = CreateSolidBrush(highlightColour);
    edit = GetDlgItem(window, IDC_VP_EDIT);
    SetWindowTextW(window, ResString(IDS_VP_DIMENSIONS).GetString());
    if (gpTmContext)
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpTmContext->getIcon(kPanelIcon)));
    // The toolbar has to exist and have its size before SizeToFit, which reads its rectangle.
    CreateToolbar();
    SizeToFit();
}

void ValuePanel::CreateToolbar() {
    imageList = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
    // ImageList_GetIcon makes a new icon that the caller owns, so it is kept in a field for
    // OnDestroy to destroy.
    measureIcon = ImageList_GetIcon(GetCommonImageList16x16(), kMeasureImage, 0);
    // Added first so that it becomes image 0 and the strip starts at image 1. The button images,
    // the table of looks and DrawMenuItem, which uses a code directly as an image index, all count
    // on this order.
    ImageList_AddIcon(imageList, measureIcon);
    if (const HBITMAP strip = LoadBitmapW(GetModuleHandleW(u"TrmPipe.dll"), MAKEINTRESOURCEW(IDB_RW_VALUE_PANEL))) {
        // Light grey pixels of the strip become transparent. The list keeps its own copy of the
        // picture, so the bitmap can be deleted at once.
        ImageList_AddMasked(imageList, strip, 0xC0C0C0);
        DeleteObject(strip);
    }
    const TBBUTTON buttons[] = {
        ToolbarButton(0, kLockButton, TBSTATE_ENABLED, TBSTYLE_CHECK), ToolbarButton(1, kSetValueButton),
        ToolbarButton(2, kChangeSideButton),
        ToolbarButton(3, kEditModeButton, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_SHOWTEXT)};
    toolbar = CreateDialogToolbar(window, buttons, 4, IDC_VP_TOOLBAR, imageList, nullptr);
    TBBUTTON separator = ToolbarButton(0, 0, 0, TBSTYLE_SEP);
    // Inserted before index 2, which puts the gap between the set value and change side buttons.
    SendMessageW(toolbar, TB_INSERTBUTTONW, 2, reinterpret_cast<LPARAM>(&separator));
    // The list style places text to the right of the image. With the mixed buttons style below,
    // text is drawn just for a button that has BTNS_SHOWTEXT, here the edit mode button; the
    // others keep theirs hidden.
    SetWindowLongW(toolbar, GWL_STYLE, GetWindowLongW(toolbar, GWL_STYLE) | TBSTYLE_LIST);
    SendMessageW(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    // Measured before the text is set, because the next line needs widest[0]; the toolbar is sized
    // last so that its size includes that text.
    MeasureCaptions();
    SetToolbarButtonText(toolbar, kEditModeButton, captions.widest[0].GetString());
    SizeToolbar();
}

// The widest short caption of each group, so that the drop-down button keeps its width while
// the choice changes within a group.
void ValuePanel::MeasureCaptions() {
    for (INT code = EditModeCaptions::kFirstCode; code < EditModeCaptions::kFirstCode + EditModeCaptions::kCodeCount;
         ++code) {
        const INT group = EditModeCaptions::GroupOf(code);
        const INT textWidth = TextWidth(captions.Short(code));
        // Widths start at 0 and the test is strict, so of two equally wide captions the one with
        // the lower code is kept.
        if (textWidth > groupWidth[group]) {
            groupWidth[group] = textWidth;
            captions.widest[group] = captions.Short(code);
        }
    }
}

void ValuePanel::SizeToolbar() {
    SIZE size{};
    // The size of the visible buttons and separators together, so this has to run again after a
    // button is shown, hidden or given another text.
    SendMessageW(toolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    RECT place;
    GetWindowRect(toolbar, &place);
    // GetWindowRect gives screen coordinates, but a child window is placed in its parent's client
    // coordinates. The rectangle is converted as two points, and the toolbar stays where it was.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    SetWindowPos(toolbar, nullptr, place.left, place.top, size.cx + 4, size.cy, SWP_NOZORDER | SWP_SHOWWINDOW);
}

// Sets the window width to toolbar plus edit plus 20 pixels: 150 and 80 give 250. It reads the
// toolbar's present rectangle, so SizeToolbar must run first.
void ValuePanel::SizeToFit() {
    RECT bar, field;
    GetWindowRect(toolbar, &bar);
    GetWindowRect(edit, &field);
    width = (bar.right - bar.left) + (field.right - field.left) + 20;
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ValuePanel::OnDestroy() {
    // KillEditTimer passes the window handle to KillTimer, so this comes before the handle is
    // cleared below.
    if (timerId)
        KillEditTimer(timerId);
    if (measureIcon)
        DestroyIcon(measureIcon);
    DeleteObject(menuBrush);
    DeleteObject(highlightBrush);
    if (imageList) {
        ImageList_RemoveAll(imageList);
        ImageList_Destroy(imageList);
    }
    measureIcon = nullptr;
    menuBrush = highlightBrush = nullptr;
    imageList = nullptr;
    toolbar = edit = nullptr;
    currentGroupWidth = 0;
    // From here on ValuePanelProc ignores messages, since it compares this field with the window
    // they came for. The cleared command likewise makes Show and Layout return early.
    window = nullptr;
    command = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Showing

bool ValuePanel::Show(bool show) {
    if (!IsWindow(window) || !command)
        return false;
    // The preview of a typed value goes first (there is none before the graphics exist).
    if (command->PreviewItem(kItemValueLines))
        command->ShowValuePreview(false, true);
    if (!show) {
        if (IsWindowVisible(window))
            ShowWindow(window, SW_HIDE);
        // With the width forgotten, the next ShowCode that has a padded caption sizes the toolbar
        // and the panel afresh.
        currentGroupWidth = 0;
        return false;
    }
    // Both start disabled, and the functions below enable what the selection allows. A segment or
    // mode they do not handle therefore leaves the buttons disabled.
    EnableToolbarButton(toolbar, kChangeSideButton, false);
    EnableToolbarButton(toolbar, kEditModeButton, false);
    const CompassState& state = command->EditState();
    // A picked segment goes before a dimension. With neither, that is with one of the two
    // dimension keys at -1, the panel is still shown, with both buttons disabled.
    const bool shown = state.currentIds[kPickedSegment] != -1
                           ? ShowForSegment(state.mode, state.currentIds[kPickedSegment])
                           : state.previousSelection.k0 == -1 || state.previousSelection.k1 == -1 || ShowForDimension();
    if (!shown) {
        ShowWindow(window, SW_HIDE);
        return false;
    }
    Layout();
    if (InMode(kModeMoveAlongAxis)) {
        EnableToolbarButton(toolbar, kEditModeButton, false);
        EnableToolbarButton(toolbar, kChangeSideButton, false);
    } else if (InMode(kModeEditDimensions)) {
        // Each showing in dimension editing starts unlocked, so SetText can put the tracked value
        // in. In the other modes a lock set earlier stays.
        CheckToolbarButton(toolbar, kLockButton, false);
    }
    // Comes after Layout, which may change the window's width, since the placing depends on that
    // width.
    PlaceAtCursor();
    return true;
}

// A picked segment: in dimension editing a line must keep a movable end, and its side bit is
// forced to a movable one. The change is written outside any edit step, so undo does not see it.
bool ValuePanel::ShowForSegment(INT mode, INT segmentId) {
    TmRouteManager& route = command->Route();
    TmRouteSegment segment;
    if (!route.GetSegment(segmentId, segment))
        return true;
    const bool line = segment.geometry.GetKind() == kLineKind;
    if (mode == kModeEditDimensions) {
        if (line) {
            const bool startMoves = route.CanMovePointAlong(segment.startPointId, segmentId);
            const bool endMoves = route.CanMovePointAlong(segment.endPointId, segmentId);
            if (!startMoves && !endMoves)
                return false;
            // Switching sides makes sense only if both ends can move; with one movable end the
            // side is settled below.
            EnableToolbarButton(toolbar, kChangeSideButton, startMoves && endMoves);
            const UINT flags = segment.flags;
            // If the bit is clear and just the start point moves, the bit is set; if it is set and
            // just the end point moves, it is cleared. With both ends movable the segment keeps
            // its side.
            if (!(flags & kSideBit) && !endMoves)
                segment.flags |= kSideBit;
            else if ((flags & kSideBit) && !startMoves)
                segment.flags &= ~kSideBit;
            // The route is written to just when the side really changed, so showing the panel
            // normally leaves the segment alone.
            if (segment.flags != flags)
                route.UpdateSegment(segmentId, segment);
        }
        // Reached by lines and other shapes alike. For a shape that is no line the side button is
        // still disabled here; LayoutDimension decides it for edit modes 1 and 2.
        EnableToolbarButton(toolbar, kEditModeButton, true);
    } else if ((mode == kModeBranchSegment || mode == kModeSeparateSegment) && line) {
        EnableToolbarButton(toolbar, kChangeSideButton, true);
        EnableToolbarButton(toolbar, kEditModeButton, true);
    }
    return true;
}

// A highlighted dimension: it must exist and have a capability; the side and mode buttons
// follow the capabilities of the other sides.
bool ValuePanel::ShowForDimension() {
    RouteDimension dimension;
    if (!command->Route().GetDimension(command->EditState().previousSelection, dimension))
        return false;
    const INT flags = static_cast<INT>(dimension.flags);
    // The low byte holds the capabilities and the bits from 0x100 up the active sides. With no
    // capability there is nothing to edit, so the user is told and the panel stays hidden.
    if ((flags & 0xFF) == 0) {
        if (gpTmNotificator)
            gpTmNotificator->notify(ResString(IDS_VP_UNLOCK_SEGMENTS), 1, 0, nullptr, 0);
        return false;
    }
    bool side = false, other = false;
    for (const ActiveSide& s : kPartners)
        side = side || ((flags & s.active) && (flags & s.partner));
    for (const ActiveSide& s : kOtherPairs)
        other = other || ((flags & s.active) && (flags & s.partner));
    EnableToolbarButton(toolbar, kChangeSideButton, side);
    EnableToolbarButton(toolbar, kEditModeButton, other);
    return true;
}

// Beside the cursor, or left of and above it where the work area ends.
void ValuePanel::PlaceAtCursor() {
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT work{}, rect;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window, &rect);
    const INT w = rect.right - rect.left, h = rect.bottom - rect.top;
    INT x = cursor.x + kMargin, y = cursor.y + kMargin;
    if (x + w > work.right - work.left)
        x = cursor.x - kMargin - w;
    if (y + h > work.bottom - work.top)
        y = cursor.y - kMargin - h;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    // The whole text is selected with the focus in the edit, so the first key typed replaces the
    // shown value.
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
}

void ValuePanel::SetText(const TrmStringW& text) {
    if (!IsWindow(window) || Locked())
        return;
    // A single-line edit reports this change with EN_CHANGE as if the user had typed, and
    // OnCommand then starts the preview timer. ShowHeldValue kills the timer after calling here
    // for that reason.
    SetWindowTextW(edit, text.GetString());
    SendMessageW(edit, EM_SETSEL, 0, -1);
    InvalidateRect(edit, nullptr, TRUE);
    Layout();
}

// ---------------------------------------------------------------------------------------------
// Layout

INT ValuePanel::ShownCode() const {
    if (!command)
        return 0;
    if (InMode(kModeBranchSegment) || InMode(kModeSeparateSegment))
        return 12;
    const INT editMode = command->Route().GetEditMode();
    // Also guards the table below, which has entries for modes 1 to 11 alone.
    if (!InMode(kModeEditDimensions) || editMode < 1 || editMode > 11)
        return 0;
    return kDimensionLooks[editMode - 1].code;
}

void ValuePanel::Layout() {
    if (!IsWindow(window) || !command)
        return;
    const INT mode = command->EditState().mode;
    if (mode == kModeMoveAlongAxis) {
        SetWindowTextW(window, ResString(IDS_VP_DYNAMIC).GetString());
        SetButtonImage(toolbar, kSetValueButton, 1);
        // SetText calls Layout for each tracked value, so the sizing is done just while a button
        // is still visible to hide.
        if (IsToolbarButtonVisible(toolbar, kEditModeButton) || IsToolbarButtonVisible(toolbar, kChangeSideButton))
            ShowSideButtons(false, true);
    } else if (mode == kModeBranchSegment || mode == kModeSeparateSegment) {
        SetWindowTextW(window, ResString(IDS_VP_DYNAMIC).GetString());
        SetButtonImage(toolbar, kSetValueButton, 1);
        SetButtonImage(toolbar, kChangeSideButton, 12);
        // The mode button is hidden here although ShowForSegment may have enabled it; the side
        // button is left as it is.
        if (IsToolbarButtonVisible(toolbar, kEditModeButton)) {
            ShowToolbarButton(toolbar, kEditModeButton, false);
            SizeToolbar();
            SizeToFit();
        }
    } else if (mode == kModeEditDimensions) {
        LayoutDimension(command->Route().GetEditMode());
    }
}

void ValuePanel::ShowSideButtons(bool show, bool withModeButton) {
    ShowToolbarButton(toolbar, kChangeSideButton, show);
    if (withModeButton)
        ShowToolbarButton(toolbar, kEditModeButton, show);
    // The toolbar shrinks or grows to its visible buttons first, then the window follows the
    // toolbar.
    SizeToolbar();
    SizeToFit();
}

void ValuePanel::LayoutDimension(INT editMode) {
    // An edit mode outside the table leaves caption, images and button text as they were, but the
    // two buttons are still brought back.
    const bool known = editMode >= 1 && editMode <= 11;
    if (known) {
        const DimensionLook& look = kDimensionLooks[editMode - 1];
        SetWindowTextW(window, ResString(look.caption).GetString());
        SetButtonImage(toolbar, kSetValueButton, look.setImage);
        SetButtonImage(toolbar, kChangeSideButton, look.sideImage);
        // This overrides what Show set for these two modes: the side button is off in mode 1 and
        // on in mode 2. Other modes keep the state from ShowForSegment or ShowForDimension.
        if (editMode == 1 || editMode == 2)
            EnableToolbarButton(toolbar, kChangeSideButton, editMode == 2);
    }
    if (!IsToolbarButtonVisible(toolbar, kEditModeButton) || !IsToolbarButtonVisible(toolbar, kChangeSideButton))
        ShowSideButtons(true, true);
    if (known)
        ShowCode(kDimensionLooks[editMode - 1].code);
}

// The code's short caption padded with spaces to its group's width; the panel is re-sized
// only when the group width changes.
void ValuePanel::ShowCode(INT code) {
    const INT group = EditModeCaptions::GroupOf(code);
    // Code 12 gets no padding, and a group width of 0 skips the loop below.
    const INT groupPixels = code == 12 ? 0 : groupWidth[group];
    TrmStringW text = captions.Short(code);
    const INT space = TextWidth(TrmStringW(u" "));
    if (space > 0 && groupPixels > 0) {
        // Rounded down, so the text never exceeds the group's width: a group of 80 pixels, a
        // caption of 50 and a space of 4 give 7 spaces and 78 pixels.
        const INT spaces = (groupPixels - TextWidth(text)) / space;
        for (INT i = 0; i < spaces; ++i)
            text += u" ";
    }
    SetToolbarButtonText(toolbar, kEditModeButton, text.GetString());
    // Going from code 9 to 10 stays in one group and changes the text alone; going from 9 to 6
    // resizes if the two groups differ in width. The text is set first because SizeToolbar
    // measures the buttons with it.
    if (groupPixels != currentGroupWidth) {
        currentGroupWidth = groupPixels;
        SizeToolbar();
        SizeToFit();
    }
}
