// The wizard's place-fittings step: the page with its manual and automatic tool bars and the
// suppress check box, the fitting modes it sets with their point markers, the buttons of the
// selected point fitting, and the owner-drawn menu of the fittings possible at a route point.
#include "routepagemanual.h"

#include "fittings/fitcatalog.h"
#include "pipe/pipedialogs.h"
#include "resource.h"
#include "route/routeobj.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routepagearmature.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "trmwinui.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/menu.h"
#include "win/module.h"

namespace {

constexpr INT kModeAutoPointFittings = 36;
constexpr INT kModeAutoBuildAll = 37;
// A row holds the 15-pixel icons with one pixel above and two below; the icon step leaves three
// pixels between them.
constexpr INT kMenuRowHeight = 18;
constexpr INT kMenuIconStep = 18;
constexpr BYTE kEnabled = TBSTATE_ENABLED;
// TBSTATE_WRAP ends the tool bar row after the button that has it.
constexpr BYTE kWrapped = TBSTATE_ENABLED | TBSTATE_WRAP;

// The manual tool bar's button of a mode; 0 for none.
INT ModeButton(INT mode) {
    switch (mode) {
    case kModeUpdateFittingMarkers: return ID_RW_UPDATE_MARKERS;
    case kModeInsertPointFitting: return ID_RW_INSERT_POINT_FITTING;
    case kModeInsertAssembledBend: return ID_RW_INSERT_BEND;
    case kModeInsertTubeJoint: return ID_RW_INSERT_JOINT;
    case kModeInsertFlangeJoint: return ID_RW_INSERT_FLANGE;
    case kModeInsertCuttingIn: return ID_RW_INSERT_CUTTING_IN;
    case kModeSelectPointFitting: return ID_RW_SELECT_POINT_FITTING;
    case kModeAutoBuildAll: return ID_RW_AUTO_BUILD_ALL;
    default: return 0;
    }
}

bool Holds(const TrmArray<UINT>& codes, INT code) {
    for (INT i = 0; i < codes.GetSize(); ++i)
        if (static_cast<INT>(codes.GetAt(i)) == code)
            return true;
    return false;
}

INT StatusMenuIcon(INT status) {
    // A status that is neither Default nor exchange falls to the reserved icon.
    return status == kStatusDefault ? kIconDefault : status == kStatusExchange ? kIconExchange : kIconReserved;
}

void AppendSeparator(HMENU menu) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

}  // namespace

// Gives an image index in menuIcons, so the numbers must follow the order of the images loaded in
// OnInitDialog. A category without a case gets image 0.
INT CategoryIcon(INT category) {
    switch (category) {
    case 2: return 10;
    case 3: return 9;
    case 4: return 7;
    case 5: return 8;
    case 6: return 6;
    case 25: return 12;
    case kCategoryBends: return 11;
    case kCategoryVirtual: return 13;
    case kCategoryAssembledBend: return 14;
    case kCategoryTubeJoints: return 15;
    case kCategoryFlangeJoint: return 16;
    case kCategoryCuttingIn: return 17;
    default: return 0;
    }
}

ManualControlPage::~ManualControlPage() {
    // OnDestroy sets window to null, so a window that has already gone is not destroyed twice.
    // DestroyWindow sends WM_DESTROY before it returns, while the members OnDestroy needs are
    // still alive.
    if (IsWindow(window))
        DestroyWindow(window);
}

INT ShowManualControlPage(ManualControlPage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_MANUAL_PAGE, command, parent, ManualControlPage::ManualControlPageProc);
}

INT_PTR CALLBACK ManualControlPage::ManualControlPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = WizardPageRecord<ManualControlPage>(window, message, lParam);
    if (message == WM_INITDIALOG) {
        page->OnInitDialog();
        // FALSE keeps the dialog manager from setting the focus itself.
        return FALSE;
    }
    // A message that finds no page record yet is left to the default handling.
    return page ? page->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR ManualControlPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_SIZE: OnSize(); return TRUE;
    case WM_NOTIFY:
        if (reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
            ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return TRUE;
    // This window owns the point menu, so its rows are measured and drawn through these two
    // messages while ChooseFittingAtPoint waits in TrackPopupMenu.
    case WM_MEASUREITEM: MeasureMenuItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)); return TRUE;
    case WM_DRAWITEM: DrawMenuItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_COMMAND:
        // A high word of 0 is a button click or a tool bar command; other control notifications
        // end here.
        if (HIWORD(wParam) == 0)
            OnCommand(LOWORD(wParam));
        return TRUE;
    default: return FALSE;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation, layout and destruction

void ManualControlPage::OnInitDialog() {
    CreateToolbars();
    menuIcons = LoadToolbarImages(IDB_PS_TUBE_STATES, 15, 15);
    // Follows CreateToolbars, because it disables buttons that must exist by then.
    ApplySuppressState();
}

void ManualControlPage::CreateToolbars() {
    // The first number is the image, equal here to the position in the bar. The wrapped buttons
    // break the bar into rows of 6, 3 and 4. Check-group buttons stand for modes that stay
    // pressed; the others are plain push buttons.
    const TBBUTTON manual[] = {
        ToolbarButton(0, ID_RW_UPDATE_MARKERS),
        ToolbarButton(1, ID_RW_INSERT_POINT_FITTING, kEnabled, TBSTYLE_CHECKGROUP),
        ToolbarButton(2, ID_RW_INSERT_BEND, kEnabled, TBSTYLE_CHECKGROUP),
        ToolbarButton(3, ID_RW_INSERT_JOINT, kEnabled, TBSTYLE_CHECKGROUP),
        ToolbarButton(4, ID_RW_INSERT_FLANGE, kEnabled, TBSTYLE_CHECKGROUP),
        ToolbarButton(5, ID_RW_INSERT_CUTTING_IN, kWrapped, TBSTYLE_CHECKGROUP),
        ToolbarButton(6, ID_RW_HIDE_MARKERS),
        ToolbarButton(7, ID_RW_ERASE_FITTINGS),
        ToolbarButton(8, ID_RW_ERASE_TUBES, kWrapped),
        ToolbarButton(9, ID_RW_SELECT_POINT_FITTING, kEnabled, TBSTYLE_CHECKGROUP),
        ToolbarButton(10, ID_RW_ERASE_SELECTED),
        ToolbarButton(11, ID_RW_REPLACE_SELECTED),
        ToolbarButton(12, ID_RW_EDIT_SELECTED),
    };
    const TBBUTTON automatic[] = {ToolbarButton(0, ID_RW_AUTO_POINT_FITTINGS), ToolbarButton(1, ID_RW_AUTO_BUILD_ALL)};
    manualImages = LoadToolbarImages(IDB_RW_MANUAL_TOOLS, 32, 20);
    manualDisabledImages = LoadToolbarImages(IDB_RW_MANUAL_TOOLS_OFF, 32, 20);
    // The count must match the table above: 13 buttons here, 2 in the automatic bar.
    manualBar = CreateDialogToolbar(window, manual, 13, IDC_RW_MANUALBAR, manualImages, manualDisabledImages);
    automaticImages = LoadToolbarImages(IDB_RW_AUTO_TOOLS, 32, 20);
    automaticDisabledImages = LoadToolbarImages(IDB_RW_AUTO_TOOLS_OFF, 32, 20);
    automaticBar = CreateDialogToolbar(window, automatic, 2, IDC_RW_AUTOBAR, automaticImages, automaticDisabledImages);
}

// The group boxes span the page inside the wizard's margins; the tools box reaches down to the
// bottom margin and the check box keeps its place.
void ManualControlPage::OnSize() {
    RECT client;
    GetClientRect(window, &client);
    // The boxes start m from the left edge and end M before the right one, so both margins come
    // off the width.
    const INT m = gWizardMargin, M = gWizardWideMargin, width = client.right - M - m;
    for (const INT id : {IDC_RW_MANUAL_GROUP, IDC_RW_AUTO_GROUP, IDC_RW_TOOLS_GROUP}) {
        const HWND box = GetDlgItem(window, id);
        RECT rect{};
        GetWindowRect(box, &rect);
        // GetWindowRect gives screen coordinates, while SetWindowPos places a child in its
        // parent's client area.
        POINT top{rect.left, rect.top};
        ScreenToClient(window, &top);
        // The tools box takes the height that is left. Were m 8, a client bottom of 400 and a top
        // of 300 would give 400 - 8 - 300 = 92. The other two boxes keep their height.
        const INT height = id == IDC_RW_TOOLS_GROUP ? client.bottom - m - top.y : rect.bottom - rect.top;
        SetWindowPos(box, nullptr, m, top.y, width, height, SWP_NOZORDER);
    }
    const HWND check = GetDlgItem(window, IDC_RW_SUPPRESS);
    RECT rect{};
    GetWindowRect(check, &rect);
    SetWindowPos(check, nullptr, 0, 0, client.right - M - 2 * M, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
}

void ManualControlPage::OnDestroy() {
    for (HWND bar : {manualBar, automaticBar}) {
        // A tool bar does not own its image lists, so they are detached here and destroyed by hand
        // below, after the bars that used them.
        SendMessageW(bar, TB_SETIMAGELIST, 0, 0);
        SendMessageW(bar, TB_SETDISABLEDIMAGELIST, 0, 0);
        DestroyWindow(bar);
    }
    for (HIMAGELIST* images : {&manualImages, &manualDisabledImages, &automaticImages, &automaticDisabledImages,
                               &menuIcons}) {
        ImageList_RemoveAll(*images);
        ImageList_Destroy(*images);
        *images = nullptr;
    }
    manualBar = automaticBar = nullptr;
    // Tells the destructor that there is no window left to destroy.
    window = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Modes and buttons

HRESULT ManualControlPage::SetMode(INT mode) {
    // The command changes first, then the manual bar is made to agree with it: at most one mode
    // button stays pressed, and the buttons for a selected fitting go off until UpdateButtons is
    // called with true.
    command->SwitchMode(mode);
    const INT button = ModeButton(mode);
    const BYTE style = button ? GetToolbarButtonStyle(manualBar, button) : 0;
    // TBSTYLE_CHECKGROUP contains the TBSTYLE_CHECK bit, so the test finds the group buttons too.
    // A plain push button is not pressed, and the call below then gets -1 and spares no button.
    if (button && (style & TBSTYLE_CHECK))
        CheckToolbarButton(manualBar, button, true);
    UncheckToolbarButtonsExcept(manualBar, (style & TBSTYLE_CHECK) ? button : -1, -1);
    UpdateButtons(false);
    command->UpdateSegmentPreview();
    command->UpdateCompass(false);
    return command->ShowCompass(false, true);
}

void ManualControlPage::SelectMode(INT mode) {
    // The mode in force is not set again, so a second click on its button does not interrupt the
    // command.
    if (command->EditState().mode == mode)
        return;
    // The insert modes must lie in one run above kModeUpdateFittingMarkers, because the distance
    // from it is the marker style: a mode three above it gives style 3.
    if (mode >= kModeInsertPointFitting && mode <= kModeInsertCuttingIn)
        ShowMarkers(mode - kModeUpdateFittingMarkers);
    SetMode(mode);
    // Comes last, so that the mode, the buttons and the markers are in place when the command is
    // interrupted.
    command->Interrupt();
}

void ManualControlPage::ShowMarkers(INT style) {
    TmRouteManager& route = command->Route();
    // The links are rebuilt just for markers coming into view; markers already shown merely change
    // their style. A caller that has changed the route rebuilds them itself, as RunBuilder does
    // after placing fittings.
    if (!route.MarkersShown())
        route.RebuildPointLinks();
    route.RefreshPointMarkers(true, true, style);
}

void ManualControlPage::HideMarkers() {
    command->Route().RefreshPointMarkers(false, true, 1);
}

void ManualControlPage::UpdateButtons(bool selected) {
    // All three go off first, so that each early return below leaves the remaining ones disabled.
    for (const INT id : {ID_RW_ERASE_SELECTED, ID_RW_REPLACE_SELECTED, ID_RW_EDIT_SELECTED})
        EnableToolbarButton(manualBar, id, false);
    const trmWorkID& hovered = command->m_hoveredFitting;
    RoutePartRef part;
    // The hovered part counts as a point fitting if the route finds it and it belongs to a point;
    // -1 stands for no point.
    const bool fitting = !hovered.IsNull() && command->Route().LookupPart(hovered, part) && part.pointId != -1;
    if (!selected || (!fitting && command->SelectedFittingPoint() == -1))
        return;
    EnableToolbarButton(manualBar, ID_RW_ERASE_SELECTED, true);
    EnableToolbarButton(manualBar, ID_RW_EDIT_SELECTED, true);
    // Replacing asks for more than erasing and editing: a selected fitting point alone is not
    // enough, the hovered fitting itself is needed, and assembled bends and tube joints are left
    // out.
    if (!fitting || part.category == kCategoryAssembledBend || part.category == kCategoryTubeJoints)
        return;
    FittingPlacement placement;
    if (!command->Route().GetFittingPlacement(part.pointId, placement))
        return;
    // One occupied port rules replacement out: a fitting with two ports and a tube at one of them
    // can be erased and edited, but not replaced.
    for (const RoutePort& port : placement.ports)
        if (port.attachedObjects.GetSize() > 0 || !port.tubeObjectId.IsNull())
            return;
    EnableToolbarButton(manualBar, ID_RW_REPLACE_SELECTED, true);
}

void ManualControlPage::UpdateWeldButtons() {
    const bool weld = command->Route().GetPipelineSettings().kind == kWeldJoint;
    for (const INT id : {ID_RW_INSERT_BEND, ID_RW_INSERT_JOINT, ID_RW_INSERT_FLANGE, ID_RW_INSERT_CUTTING_IN})
        ShowToolbarButton(manualBar, id, weld);
    // The cutting-in button, which ends the first row, is hidden unless the pipeline is welded.
    // The point fitting button then takes over the row break.
    SetToolbarButtonState(manualBar, ID_RW_INSERT_POINT_FITTING, weld ? kEnabled : kWrapped);
}

void ManualControlPage::ApplySuppressState() {
    const bool suppressed = command->m_suppressedAtStart != 0;
    CheckDlgButton(window, IDC_RW_SUPPRESS, suppressed ? BST_CHECKED : BST_UNCHECKED);
    // Returns without enabling anything, so this call can switch buttons off but not on again.
    if (!suppressed)
        return;
    for (HWND bar : {manualBar, automaticBar})
        for (INT i = 0; i < GetToolbarButtonCount(bar); ++i) {
            TBBUTTON button{};
            // Erasing tubes stays possible with fittings suppressed. Buttons are found by position
            // but disabled by command id.
            if (GetToolbarButton(bar, i, button) && button.idCommand != ID_RW_ERASE_TUBES)
                EnableToolbarButton(bar, button.idCommand, false);
        }
}

// ---------------------------------------------------------------------------------------------
// Commands

void ManualControlPage::OnCommand(INT id) {
    switch (id) {
    case IDC_RW_SUPPRESS: OnSuppress(); break;
    case ID_RW_UPDATE_MARKERS:
        // Leaves the insert mode first; if that were still in force, the SelectMode below would
        // return at once. The links are rebuilt explicitly, since ShowMarkers skips that for
        // markers already shown.
        SelectMode(kModeUpdateFittingMarkers);
        command->Route().RebuildPointLinks();
        command->Route().RefreshPointMarkers(true, true, 1);
        SelectMode(kModeInsertPointFitting);
        break;
    case ID_RW_INSERT_POINT_FITTING: SelectMode(kModeInsertPointFitting); break;
    case ID_RW_INSERT_BEND: SelectMode(kModeInsertAssembledBend); break;
    case ID_RW_INSERT_JOINT: SelectMode(kModeInsertTubeJoint); break;
    case ID_RW_INSERT_FLANGE: SelectMode(kModeInsertFlangeJoint); break;
    case ID_RW_INSERT_CUTTING_IN: SelectMode(kModeInsertCuttingIn); break;
    case ID_RW_SELECT_POINT_FITTING:
        SelectMode(kModeSelectPointFitting);
        // Both calls run even when the mode was already on, so a repeated click refreshes the
        // markers.
        command->Route().RebuildPointLinks();
        command->Route().RefreshPointMarkers(true, true, 1);
        break;
    case ID_RW_HIDE_MARKERS:
        // With the insert mode left, a click on its button passes SelectMode again and brings the
        // markers back; in the same mode that click would do nothing.
        SelectMode(kModeUpdateFittingMarkers);
        HideMarkers();
        break;
    default: RunBuilder(id); break;
    }
}

void ManualControlPage::OnSuppress() {
    // Stores the choice in the route and shows a message. The buttons stay as they are, since
    // ApplySuppressState goes by m_suppressedAtStart.
    command->Route().GetReferences().fittingsSuppressed = IsDlgButtonChecked(window, IDC_RW_SUPPRESS) == BST_CHECKED;
    TrmStringW text;
    LoadResString(text, IDS_RW_PRESS_OK);
    if (gpTmContext)
        gpTmContext->showMessage(text.GetString());
}

// The piping command's builders, then the mode and markers that follow them.
void ManualControlPage::RunBuilder(INT id) {
    switch (id) {
    case ID_RW_ERASE_FITTINGS: command->EraseRouteParts(true); break;
    case ID_RW_ERASE_TUBES: command->EraseRouteTubes(); break;
    case ID_RW_ERASE_SELECTED: command->EraseStaleParts(true); break;
    case ID_RW_REPLACE_SELECTED: command->ChangeFittingPlacement(); break;
    case ID_RW_EDIT_SELECTED: command->EditPointFitting(); break;
    case ID_RW_AUTO_POINT_FITTINGS:
        // The order matters: the fittings are built, the links are rebuilt for the changed route,
        // the markers are refreshed, and the mode follows last.
        command->AutoBuildPointFittings();
        command->Route().RebuildPointLinks();
        command->Route().RefreshPointMarkers(true, true, 1);
        SelectMode(kModeAutoPointFittings);
        break;
    case ID_RW_AUTO_BUILD_ALL:
        command->BuildPipes();
        HideMarkers();
        SelectMode(kModeAutoBuildAll);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// The menu of a route point

bool ManualControlPage::ChooseFittingAtPoint(INT pointId, INT& category, double& key) {
    TmRoutePoint point;
    // On every false return category and key keep the caller's values.
    if (pointId == -1 || !command->Route().GetPoint(pointId, point) || point.partNumbers.GetSize() == 0)
        return false;
    // Filled in step with the menu and kept until it closes, because MeasureMenuItem and
    // DrawMenuItem read the rows from it.
    menuReferences.RemoveAll();
    const HMENU menu = CreatePopupMenu();
    AddMenuEntries(menu, point.partNumbers);
    if (command->Route().GetPipelineSettings().kind == kWeldJoint)
        AddWeldEntries(menu, point.partNumbers, point.startingSegments.GetSize() + point.endingSegments.GetSize());
    POINT at{};
    GetCursorPos(&at);
    // TPM_RETURNCMD makes the call return the chosen row's id instead of sending a command. 0
    // means that nothing was chosen, which is why AddMenuEntry counts ids from 1.
    const INT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_CENTERALIGN | TPM_VCENTERALIGN, at.x, at.y, 0, window,
                                      nullptr);
    DestroyMenu(menu);
    const bool taken = chosen > 0 && chosen <= menuReferences.GetSize();
    if (taken) {
        // Takes the 1 off again: id 3 is the entry at index 2.
        category = menuReferences.GetAt(chosen - 1).categoryCode;
        key = menuReferences.GetAt(chosen - 1).value;
    }
    menuReferences.RemoveAll();
    return taken;
}

// Per candidate code the category's first Default part and its parts for exchange; a virtual
// break ends the list.
void ManualControlPage::AddMenuEntries(HMENU menu, const TrmArray<UINT>& codes) {
    const TrmArray<FittingCategory>& categories = command->Route().GetPipelineSettings().categories;
    for (INT c = 0; c < codes.GetSize(); ++c) {
        const INT code = static_cast<INT>(codes.GetAt(c));
        const FittingCategory* category = nullptr;
        // Stops at the first category with this code. A code the pipeline has no category for adds
        // no parts.
        for (INT i = 0; i < categories.GetSize() && !category; ++i)
            if (categories.GetAt(i).code == code)
                category = &categories.GetData()[i];
        if (category) {
            bool defaultAdded = false;
            for (INT r = 0; r < category->references.GetSize(); ++r) {
                const FittingReference& reference = category->references.GetData()[r];
                if (reference.kind == kStatusDefault && !defaultAdded) {
                    AddMenuEntry(menu, reference);
                    defaultAdded = true;
                }
            }
            // A second pass puts the exchange parts behind the Default one, wherever they stand in
            // the list. Parts of another status are not offered.
            for (INT r = 0; r < category->references.GetSize(); ++r)
                if (category->references.GetAt(r).kind == kStatusExchange)
                    AddMenuEntry(menu, category->references.GetAt(r));
            if (c < codes.GetSize() - 1)
                AppendSeparator(menu);
        }
        // Stands outside the category test, so the virtual entry appears even when the pipeline
        // lists no such category. Codes after it are not looked at.
        if (code == kCategoryVirtual) {
            AddSyntheticEntry(menu, IDS_FITTING_CATEGORY_27, kCategoryVirtual, kStatusExchange);
            return;
        }
    }
}

// Assembled bends and joints need two segments at the point. With one segment only a flange joint
// can be added, and with three or more nothing is.
void ManualControlPage::AddWeldEntries(HMENU menu, const TrmArray<UINT>& codes, INT segments) {
    const bool joint = Holds(codes, kCategoryTubeJoints) || Holds(codes, kCategoryFlangeJoint) ||
                       Holds(codes, kCategoryCuttingIn);
    if (segments == 2 && Holds(codes, kCategoryAssembledBend)) {
        AppendSeparator(menu);
        AddSyntheticEntry(menu, IDS_BEND_CAPTION, kCategoryAssembledBend, kStatusExchange);
    }
    // Any one of the three joint codes brings all three joint rows.
    if (segments == 2 && joint) {
        AppendSeparator(menu);
        AddSyntheticEntry(menu, IDS_JOINT_CAPTION, kCategoryTubeJoints, kStatusExchange);
        AddSyntheticEntry(menu, IDS_RW_FLANGE_JOINT, kCategoryFlangeJoint, kStatusExchange);
        AppendSeparator(menu);
        // The reserved status just changes the row's second icon; the row can be chosen like the
        // others.
        AddSyntheticEntry(menu, IDS_RW_CUTTING_IN, kCategoryCuttingIn, kStatusReserved);
    }
    if (segments == 1 && Holds(codes, kCategoryFlangeJoint)) {
        AppendSeparator(menu);
        AddSyntheticEntry(menu, IDS_RW_FLANGE_JOINT, kCategoryFlangeJoint, kStatusExchange);
    }
}

void ManualControlPage::AddSyntheticEntry(HMENU menu, UINT nameId, INT category, INT status) {
    // Builds a row that stands for a category and not for a listed part, filled just enough for
    // drawing and choosing to treat it like the rest.
    FittingReference reference;
    LoadResString(reference.name, nameId);
    reference.categoryCode = category;
    reference.kind = status;
    AddMenuEntry(menu, reference);
}

void ManualControlPage::AddMenuEntry(HMENU menu, const FittingReference& reference) {
    // The index is the row's item data and one more is its id, so the third entry has 2 and 3;
    // separators take no number. An index, unlike a pointer, stays good when the array grows.
    const INT index = menuReferences.GetSize();
    AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(index + 1),
                reinterpret_cast<LPCWSTR>(static_cast<INT_PTR>(index)));
    menuReferences.Add(reference);
}

void ManualControlPage::MeasureMenuItem(MEASUREITEMSTRUCT& measure) {
    measure.itemHeight = kMenuRowHeight;
    const HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    INT widest = 0;
    // Measures all names whichever row is asked about, so that each row reports the same width.
    for (INT i = 0; i < menuReferences.GetSize(); ++i) {
        const TrmStringW& name = menuReferences.GetData()[i].name;
        SIZE size{};
        GetTextExtentPoint32W(dc, name.GetString(), name.GetLength(), &size);
        widest = size.cx > widest ? size.cx : widest;
    }
    // The device context must have its own font back before it is released.
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // Adds room for the two icons: a widest name of 120 pixels gives 120 + 2 * 18 = 156.
    measure.itemWidth = static_cast<UINT>(widest + 2 * kMenuIconStep);
}

void ManualControlPage::DrawMenuItem(const DRAWITEMSTRUCT& draw) {
    const INT index = static_cast<INT>(draw.itemData);
    // Leaves other owner-drawn controls, and rows without an entry, undrawn.
    if (draw.CtlType != ODT_MENU || index < 0 || index >= menuReferences.GetSize())
        return;
    const FittingReference& reference = menuReferences.GetData()[index];
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    // The background goes first, because the icons and the text are drawn transparent over it.
    FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_ACTIVECAPTION : COLOR_MENU));
    SetBkMode(draw.hDC, TRANSPARENT);
    SetTextColor(draw.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    const INT left = draw.rcItem.left, top = draw.rcItem.top + 1;
    ImageList_Draw(menuIcons, CategoryIcon(reference.categoryCode), draw.hDC, left, top, ILD_TRANSPARENT);
    ImageList_Draw(menuIcons, StatusMenuIcon(reference.kind), draw.hDC, left + kMenuIconStep, top, ILD_TRANSPARENT);
    RECT text = draw.rcItem;
    // The text starts after the two icon steps that MeasureMenuItem adds to the width, so the two
    // must change together.
    text.left += 2 * kMenuIconStep;
    // DT_NOPREFIX shows an ampersand in a name as it is instead of underlining the next letter.
    DrawTextW(draw.hDC, reference.name.GetString(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}
