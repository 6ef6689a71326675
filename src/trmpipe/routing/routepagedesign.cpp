// The routing page: creation of its tool bars and icons, the mode switch with the enable and
// check states of every mode, the bending availability at the current point, and the tools
// (all frames, all dimensions, undo, redo).
#include "routepagedesign.h"

#include <cmath>

#include "resource.h"
#include "routecmd.h"
#include "routedlgtools.h"
#include "routewiz.h"
#include "tmtyp/context.h"
#include "trmwinui.h"
#include "uxctl/uxctl.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/dialog.h"
#include "win/gdi.h"
#include "win/module.h"

namespace {

// A smallest bend radius at or below this value counts as no bending at all.
constexpr double kTolerance = 1e-4;
constexpr INT kMeasureIcon = 99;
// Values of a segment's geometry kind, used in RefreshBending to count the lines and arcs that
// meet at the current point.
constexpr UINT kLineKind = 256;
constexpr UINT kArcKind = 512;

constexpr INT kModeFirstTemporary = kModeEraseSubroute;

// The mode bar in order; rows end after the 6th and 12th button.
constexpr INT kModeButtons[] = {ID_RW_SERIAL, ID_RW_TO_POINT,     ID_RW_TO_PLANE,       ID_RW_TURN,
                                ID_RW_BRANCH, ID_RW_CONTINUE,     ID_P3D_CHANGE_UCS,    ID_RW_UCS_FROM_POINT,
                                ID_RW_MAKE_BENDING, ID_RW_REMOVE_BENDING, ID_RW_COMBINE, ID_RW_SEPARATE,
                                ID_RW_EDIT_DIMENSIONS, ID_RW_LOCK, ID_RW_UNLOCK,        ID_RW_ERASE,
                                ID_RW_IMPORT_SKETCH};
// OnCommand tests these commands as one range from X to RADIUS, so their ids have to stay
// consecutive. The radius must stay last here, as CreateToolbars makes index 5 a plain button.
constexpr INT kMeasureButtons[6] = {IDC_RW_MEASURE_X,        IDC_RW_MEASURE_Y,     IDC_RW_MEASURE_Z,
                                    IDC_RW_MEASURE_DISTANCE, IDC_RW_MEASURE_ANGLE, IDC_RW_MEASURE_RADIUS};

struct ModeCommand {
    INT command;
    INT mode;
};
// Read in both directions, by ModeOfCommand and ButtonOfMode, so each command and each mode may
// stand here once. Modes that follow from another one, such as 8 or 14, have no entry because no
// command starts them directly.
constexpr ModeCommand kModeCommands[] = {
    {ID_RW_SERIAL, 6},       {ID_RW_TO_POINT, 7},     {ID_RW_TO_PLANE, 9},         {ID_RW_TURN, 12},
    {ID_RW_BRANCH, 13},      {ID_RW_CONTINUE, 15},    {ID_RW_ERASE, 16},           {ID_RW_LOCK, 17},
    {ID_RW_UNLOCK, 18},      {ID_RW_MAKE_BENDING, 19}, {ID_RW_REMOVE_BENDING, 20}, {ID_RW_COMBINE, 21},
    {ID_RW_SEPARATE, 22},    {ID_RW_IMPORT_SKETCH, 23}, {ID_RW_COIL, 24},          {ID_P3D_CHANGE_UCS, 25},
    {ID_RW_UCS_FROM_POINT, 27}, {ID_RW_EDIT_DIMENSIONS, 28},
};

// The button a mode checks; 0 for none.
INT ButtonOfMode(INT mode) {
    // The later steps of a command that takes several modes keep its button pressed: 10 and 11
    // give ID_RW_TO_PLANE, as 9 does. The other modes are looked up in the table, so 12 gives
    // ID_RW_TURN and 26, which has no entry, gives 0.
    switch (mode) {
    case 7:
    case 8: return ID_RW_TO_POINT;
    case 9:
    case 10:
    case 11: return ID_RW_TO_PLANE;
    case 13:
    case 14: return ID_RW_BRANCH;
    default: break;
    }
    for (const ModeCommand& entry : kModeCommands)
        if (entry.mode == mode)
            return entry.command;
    return 0;
}

INT ModeOfCommand(INT command) {
    for (const ModeCommand& entry : kModeCommands)
        if (entry.command == command)
            return entry.mode;
    // Mode numbers are not negative, so OnCommand takes -1 to mean that the command does not
    // choose a mode.
    return -1;
}

HIMAGELIST LoadImages(UINT bitmap, INT width, INT height) {
    return LoadToolbarImages(bitmap, width, height);
}

}  // namespace

// The white brush belongs to the page object, not to its window, so OnDestroy leaves it alone and
// the destructor deletes it.
DesignPage::DesignPage() : backBrush(CreateSolidBrush(0xFFFFFF)) {}

DesignPage::~DesignPage() {
    // DestroyWindow delivers WM_DESTROY before it returns, so OnDestroy has released the bars,
    // icons and image lists by the time the brush is deleted.
    if (IsWindow(window))
        DestroyWindow(window);
    DeleteObject(backBrush);
}

// The radius edit is not among these; OnCommand handles its changes separately.
bool DesignPage::IsCoordinateEdit(INT controlId) {
    return controlId == IDC_RW_X || controlId == IDC_RW_Y || controlId == IDC_RW_Z || controlId == IDC_RW_DISTANCE ||
           controlId == IDC_RW_ANGLE;
}

INT ShowDesignPage(DesignPage& page, trmCmdPiping* command, HWND parent) {
    return CreateWizardPage(page, IDD_RW_DESIGN_PAGE, command, parent, DesignPage::DesignPageProc);
}

// ---------------------------------------------------------------------------------------------
// Messages

INT_PTR CALLBACK DesignPage::DesignPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = WizardPageRecord<DesignPage>(window, message, lParam);
    if (message == WM_INITDIALOG) {
        page->OnInitDialog();
        // FALSE tells the dialog manager not to set the focus to the default control.
        return FALSE;
    }
    // Messages can arrive before WM_INITDIALOG has tied the page to the window, and then there is
    // no page to pass them to.
    return page ? page->OnMessage(message, wParam, lParam) : FALSE;
}

INT_PTR DesignPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: OnDestroy(); return FALSE;
    case WM_NOTIFY:
        // Tooltip texts are loaded when a tip is about to be shown.
        if (reinterpret_cast<NMHDR*>(lParam)->code == TTN_GETDISPINFOW)
            ResTextHolder::Load(reinterpret_cast<NMTTDISPINFOW*>(lParam));
        return FALSE;
    case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return FALSE;
    case WM_CTLCOLOREDIT:
        // For this message a dialog procedure returns the brush directly as its result, unlike
        // most messages, whose result goes through the window's data.
        return static_cast<INT_PTR>(EditColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
    case kTypedKey: OnTypedKey(wParam); return FALSE;
    case kKeyInEdit: OnKeyInEdit(wParam); return FALSE;
    default: return FALSE;
    }
}

void DesignPage::OnCommand(INT id, INT code) {
    // The edit left for another window, not for none as the wizard closes.
    if (id == IDC_RW_RADIUS && (code == EN_CHANGE || (code == EN_KILLFOCUS && GetFocus()))) {
        code == EN_CHANGE ? OnRadiusChanged() : OnRadiusLeft();
        return;
    }
    // Clicks and toolbar commands arrive with code 0, which is also BN_CLICKED. Other
    // notifications stop here, including the radius edit losing the focus to no window at all.
    if (code != 0 && code != BN_CLICKED)
        return;
    // Mode commands are sorted out first through the table, so a new mode button needs an entry
    // there and no case in the switch below.
    const INT mode = ModeOfCommand(id);
    if (mode >= 0) {
        ChooseMode(mode);
        return;
    }
    switch (id) {
    case ID_PC_PLANE_XY:
    case ID_PC_PLANE_XZ:
    case ID_PC_PLANE_YZ: OnPlane(id); break;
    case ID_PC_AXIS_X:
    case ID_PC_AXIS_Y:
    case ID_PC_AXIS_Z: UpdateDirection(); break;
    case IDC_RW_ORTHOGONAL:
    case IDC_RW_POLAR: SetInputKind(-1, -1); break;
    case IDC_RW_BENDING: OnBendingCheck(); break;
    case IDC_RW_ENTER: OnEnter(); break;
    case ID_RW_SHOW_ALL_UCS: ToggleAllUcs(); break;
    case ID_RW_SHOW_ALL_DIMENSIONS: ToggleAllDimensions(); break;
    case ID_RW_UNDO: command->Undo(); break;
    case ID_RW_REDO: command->Redo(); break;
    case ID_RW_GENERATE_SKETCH: command->CommitToSketch(); break;
    case ID_RW_SETTINGS: command->EditDisplaySettings(); break;
    default:
        if (id >= IDC_RW_MEASURE_X && id <= IDC_RW_MEASURE_RADIUS)
            OnMeasure(id);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

void DesignPage::OnInitDialog() {
    // The order matters: SetMode checks and enables toolbar buttons and value edits, so the bars
    // and the edit handles must exist before it runs.
    CreateToolbars();
    ShowToolbarButton(toolsBar, ID_RW_GENERATE_SKETCH, false);
    editX = GetDlgItem(window, IDC_RW_X);
    editY = GetDlgItem(window, IDC_RW_Y);
    editZ = GetDlgItem(window, IDC_RW_Z);
    radiusEdit = GetDlgItem(window, IDC_RW_RADIUS);
    lengthEdit = GetDlgItem(window, IDC_RW_DISTANCE);
    angleEdit = GetDlgItem(window, IDC_RW_ANGLE);
    CreateIcons();
    SetMode(kModeSerialBuilding);
    ResetValues(true);
    ShowBendRadius(MinBendRadius());
}

void DesignPage::CreateToolbars() {
    TBBUTTON modes[std::size(kModeButtons)];
    for (INT i = 0; i < static_cast<INT>(std::size(kModeButtons)); ++i)
        modes[i] = ToolbarButton(i, kModeButtons[i], TBSTATE_ENABLED | (i == 5 || i == 11 ? TBSTATE_WRAP : 0),
                                 TBSTYLE_CHECKGROUP);
    // The page owns these lists: even entries up to 6 hold the normal images and odd entries up to
    // 5 the disabled ones, while 7 and 8 are filled by CreateIcons. OnDestroy frees them all.
    images[0] = LoadImages(IDB_RW_MODES, 32, 20);
    images[1] = LoadImages(IDB_RW_MODES_OFF, 32, 20);
    modeBar = CreateDialogToolbar(window, modes, std::size(kModeButtons), IDC_RW_MODEBAR, images[0], images[1]);
    const TBBUTTON planes[] = {ToolbarButton(0, ID_PC_PLANE_XY, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP),
                               ToolbarButton(1, ID_PC_PLANE_XZ, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP),
                               ToolbarButton(2, ID_PC_PLANE_YZ, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP)};
    images[2] = LoadImages(IDB_PC_PLANE, 24, 15);
    images[3] = LoadImages(IDB_RW_PLANES_OFF, 24, 15);
    planeBar = CreateDialogToolbar(window, planes, 3, IDC_RW_PLANEBAR, images[2], images[3]);
    // Independent check buttons instead of a group, because two axes can be active at the same
    // time.
    const TBBUTTON axes[] = {ToolbarButton(0, ID_PC_AXIS_X, TBSTATE_ENABLED, TBSTYLE_CHECK),
                             ToolbarButton(1, ID_PC_AXIS_Y, TBSTATE_ENABLED, TBSTYLE_CHECK),
                             ToolbarButton(2, ID_PC_AXIS_Z, TBSTATE_ENABLED, TBSTYLE_CHECK)};
    images[4] = LoadImages(IDB_PC_AXIS, 24, 15);
    images[5] = LoadImages(IDB_RW_AXES_OFF, 24, 15);
    directionBar = CreateDialogToolbar(window, axes, 3, IDC_RW_AXISBAR, images[4], images[5]);
    const TBBUTTON tools[] = {ToolbarButton(0, ID_RW_SHOW_ALL_UCS, TBSTATE_ENABLED, TBSTYLE_CHECK),
                              ToolbarButton(1, ID_RW_SHOW_ALL_DIMENSIONS, TBSTATE_ENABLED, TBSTYLE_CHECK),
                              ToolbarButton(2, ID_RW_SETTINGS, TBSTATE_ENABLED | TBSTATE_WRAP),
                              ToolbarButton(3, ID_RW_GENERATE_SKETCH), ToolbarButton(4, ID_RW_UNDO),
                              ToolbarButton(5, ID_RW_REDO)};
    images[6] = LoadImages(IDB_RW_TOOLS, 24, 20);
    toolsBar = CreateDialogToolbar(window, tools, 6, IDC_RW_TOOLSBAR, images[6], nullptr);
    for (INT i = 0; i < 6; ++i) {
        // Each measure button is a bar of its own. The radius, index 5, is a plain button that
        // does not stay pressed. The images come from common lists that are not stored in the
        // page, so OnDestroy does not destroy them.
        const TBBUTTON measure = ToolbarButton(kMeasureIcon, kMeasureButtons[i], TBSTATE_ENABLED,
                                               i == 5 ? TBSTYLE_BUTTON : TBSTYLE_CHECK);
        measureBars[i] = CreateDialogToolbar(window, &measure, 1, kMeasureButtons[i], GetCommonImageList16x16(),
                                             GetCommonImageListDisabled16x16());
    }
}

void DesignPage::CreateIcons() {
    images[7] = LoadImages(IDB_PC_POLAR, 16, 16);
    images[8] = LoadImages(IDB_PC_FIELDS, 16, 16);
    const struct {
        INT list, image, control;
    } shown[] = {{7, 0, IDC_PC_LENGTH_ICON}, {7, 1, IDC_PC_ANGLE_ICON}, {7, 2, IDC_RW_RADIUS_ICON},
                 {8, 0, IDC_PC_X_ICON},      {8, 1, IDC_PC_Y_ICON},     {8, 2, IDC_PC_Z_ICON},
                 {8, 3, IDC_PC_RADIUS_ICON}};
    for (INT i = 0; i < static_cast<INT>(std::size(shown)); ++i) {
        // An icon is left out when its list failed to load or holds too few images, for example
        // image 3 of a list with three images.
        if (!images[shown[i].list] || shown[i].image >= ImageList_GetImageCount(images[shown[i].list]))
            continue;
        // The static control does not take over the icon, so the handle is kept for OnDestroy to
        // free.
        icons[i] = ImageList_GetIcon(images[shown[i].list], shown[i].image, 0);
        SendDlgItemMessageW(window, shown[i].control, STM_SETICON, reinterpret_cast<WPARAM>(icons[i]), 0);
    }
}

void DesignPage::OnDestroy() {
    // Cleared first, so that methods which test the window, such as SetMode and ApplyMode, do
    // nothing while the rest is torn down.
    window = nullptr;
    for (HICON& icon : icons) {
        if (icon)
            DestroyIcon(icon);
        icon = nullptr;
    }
    for (HWND* bar : {&planeBar, &directionBar, &toolsBar, &modeBar}) {
        DestroyWindow(*bar);
        *bar = nullptr;
    }
    for (HWND& bar : measureBars) {
        DestroyWindow(bar);
        bar = nullptr;
    }
    // The image lists go after the toolbars, since a toolbar uses its lists without owning them.
    for (HIMAGELIST& list : images) {
        if (list)
            ImageList_Destroy(list);
        list = nullptr;
    }
    editX = editY = editZ = radiusEdit = lengthEdit = angleEdit = nullptr;
    // No mode is shown any more, so the first ApplyMode on a new window does not take itself for
    // the end of a temporary mode.
    m_shownMode = -1;
}

// ---------------------------------------------------------------------------------------------
// Modes

bool DesignPage::ChooseMode(INT mode) {
    // Choosing the active mode again changes nothing and returns false, without interrupting the
    // command.
    if (mode == command->EditState().mode)
        return false;
    TmRouteManager& route = command->Route();
    const bool hasParts = route.HasReferences() || route.HasLinks();
    // The route's parts are switched to state 0 before the mode changes, provided that they are
    // active and not suppressed, the route has references or links, and the fittings service is
    // there.
    if (command->m_partsActive && !route.GetReferences().fittingsSuppressed && hasParts && PipingFittings())
        PipingFittings()->SetRoutePartsState(*command, 0);
    const bool result = SetMode(mode);
    // Follows whatever SetMode returned, and only after the new mode is in place.
    command->Interrupt();
    return result;
}

bool DesignPage::SetMode(INT mode) {
    if (!IsWindow(window))
        return false;
    if (command->m_wizard)
        command->m_wizard->HideValuePanel();
    const INT current = command->EditState().mode;
    // A pick still running in the host is ended with Escape. The key is posted, not sent, so the
    // main window handles it after this method has finished its work.
    if (IsHostPickMode(current) && gpTmContext)
        PostMessageW(gpTmContext->getMainWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
    // Has to precede the test below, because it recomputes turnAvailable for the current point. A
    // turn that is not possible there becomes serial building.
    RefreshBending();
    if (mode == kModeTurnAngle && !turnAvailable)
        mode = kModeSerialBuilding;
    // The command is already in this mode, so only the controls are set again.
    if (mode == current)
        return ApplyMode(mode);
    // The command keeps the mode to return to and asks the page for the controls of the new one.
    command->SwitchMode(mode);
    // If the command has already called back for the new controls, m_shownMode equals the mode and
    // the work is not done twice.
    if (m_shownMode != mode)
        return ApplyMode(mode);
    return true;
}

bool DesignPage::ApplyMode(INT mode) {
    if (!IsWindow(window))
        return false;
    // Taken before m_shownMode is overwritten, as the saving and restoring below depend on the
    // change from one kind of mode to the other.
    const bool wasTemporary = m_shownMode >= 0 && IsTemporaryMode(m_shownMode);
    const bool becomesTemporary = IsTemporaryMode(mode);
    m_shownMode = mode;
    const INT button = ButtonOfMode(mode);
    if (button)
        CheckToolbarButton(modeBar, button, true);
    UncheckToolbarButtonsExcept(modeBar, button, button);
    EnableModeButtons(mode);
    // Saved only on the way in from a lasting mode. Going from one temporary mode to a second
    // keeps the first snapshot, so the return still finds the lasting mode's controls and not
    // those of a pick.
    if (becomesTemporary && !wasTemporary)
        SaveControlState();
    // Coming back restores the snapshot instead of running SetModeControls, which would reset the
    // chosen plane, axes and input kind to the mode's defaults.
    if (wasTemporary && !becomesTemporary) {
        RestoreControlState();
    } else {
        SetModeControls(mode);
        SyncMeasureButtons();
        if (mode == kModeTurnAngle) {
            // The turn starts with the distance between the two ends of a half circle: a bend
            // radius of 50 gives a length of 100 at angle 0.
            ShowPolarValues(2.0 * command->m_bendRadius, 0.0);
            CheckToolbarButton(MeasureBarOf(IDC_RW_MEASURE_DISTANCE), IDC_RW_MEASURE_DISTANCE, true);
        }
    }
    command->UpdateSegmentPreview();
    return SUCCEEDED(command->UpdateCompass(true));
}

// Serial building, "Change UCS" and the sketch import work on an empty route; the turn needs a
// free line end at the current point; every other mode needs a route.
void DesignPage::EnableModeButtons(INT) {
    const bool route = !RouteEmpty();
    // All buttons follow the route first and the exceptions are set afterwards, so the order of
    // these steps has to stay.
    for (INT id : kModeButtons)
        EnableToolbarButton(modeBar, id, route);
    for (INT id : {ID_RW_SERIAL, ID_P3D_CHANGE_UCS, ID_RW_IMPORT_SKETCH})
        EnableToolbarButton(modeBar, id, true);
    EnableToolbarButton(modeBar, ID_RW_TURN, route && turnAvailable);
}

void DesignPage::SetModeControls(INT mode) {
    // In a check group one plane stays pressed until another is chosen. Moving along an axis
    // starts with no plane, so its buttons must be able to be released.
    const BYTE planeStyle = mode == kModeMoveAlongAxis ? TBSTYLE_CHECK : TBSTYLE_CHECKGROUP;
    // The loops over planes and axes rely on consecutive command ids.
    for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id)
        SetToolbarButtonStyle(planeBar, id, planeStyle);
    switch (mode) {
    case kModeSerialBuilding:
    case kModeBuildToPlane: SetBuildingControls(RouteEmpty()); break;
    case kModeMoveAlongAxis: SetMoveAlongAxisControls(); break;
    case kModePlaneOffset:
        if (command->m_wizard)
            command->m_wizard->ShowValueText(TrmStringW());
        break;
    case kModeTurnAngle: SetTurnControls(); break;
    case kModeBranchDirection: SetBranchDirectionControls(); break;
    case kModeBuildToPoint:
    case kModePlanePick:
    case kModeBranchSegment:
    case kModeContinueFromPoint: SetPickControls(mode); break;
    default:
        // Reached only by modes without a case of their own above: the two ranges wait for a pick,
        // and whatever is left gets the idle controls.
        if ((mode >= kModeFirstTemporary && mode <= kModeImportSketch3D) || (mode >= kModeUcsPlane && mode <= kModeEditDimensions))
            SetPickControls(mode);
        else
            SetIdleControls();
        break;
    }
}

void DesignPage::SetBuildingControls(bool routeEmpty) {
    CompassState& state = command->EditState();
    // The state codes and the buttons must agree: 1 and 1 stand for the X axis and the XY plane,
    // which are checked below. The Z axis is disabled, as it does not lie in that plane.
    state.state2 = 1;
    state.state3 = 1;
    EnableItem(IDC_RW_ENTER, true);
    for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id)
        SetToolbarButtonStyle(directionBar, id, TBSTYLE_CHECK);
    EnableItem(IDC_RW_ORTHOGONAL, true);
    EnableItem(IDC_RW_POLAR, true);
    EnablePlaneButtons(true);
    CheckPlaneButtons(1);
    EnableAxisButtons(true, true, false);
    CheckAxisButtons(true, false, false);
    OnPlane(ID_PC_PLANE_XY);
    SetInputKind(1, 0);
    // Without a route there is nothing to refer a plane, a direction or a bend to, so only typed
    // coordinates remain. This comes after the general setup because it takes back what that
    // enabled. The text of X is selected so that typing replaces it.
    if (routeEmpty) {
        EnablePlaneButtons(false);
        EnableAxisButtons(false, false, false);
        EnableItem(IDC_RW_ORTHOGONAL, false);
        EnableItem(IDC_RW_POLAR, false);
        EnableItem(IDC_RW_BENDING, false);
        Enable(radiusEdit, false);
        SendMessageW(editX, EM_SETSEL, 0, -1);
    }
    command->ShowSegmentPreview(true, false);
}

void DesignPage::SetMoveAlongAxisControls() {
    CompassState& state = command->EditState();
    // No plane and no axis is preset, in the state as on the buttons, and neither input kind is
    // chosen.
    state.state2 = 0;
    state.state3 = 0;
    EnableItem(IDC_RW_ENTER, true);
    for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id)
        SetToolbarButtonStyle(directionBar, id, TBSTYLE_CHECK);
    EnableItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_POLAR, false);
    EnablePlaneButtons(true);
    CheckPlaneButtons(0);
    EnableAxisButtons(false, false, false);
    CheckAxisButtons(false, false, false);
    SetInputKind(0, 0);
    command->ShowSegmentPreview(true, false);
}

// The turn by 180 degrees runs in the YZ plane of the current segment, typed as a length and an
// angle on the dial.
void DesignPage::SetTurnControls() {
    CompassState& state = command->EditState();
    // Code 3 is the YZ plane and code 2 the Y axis, matching the buttons checked below. Both bars
    // are then locked, so the user cannot leave this plane during the turn.
    state.state3 = 3;
    state.state2 = 2;
    state.options[kOrthogonalInput] = 0;
    state.options[kPolarInput] = 1;
    state.options[kBendingEnabled] = 0;
    CheckItem(IDC_RW_POLAR, true);
    CheckItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_POLAR, false);
    EnableItem(IDC_RW_ENTER, true);
    EnableValueEdits(false, false, false, true, true);
    CheckAxisButtons(false, true, false);
    CheckPlaneButtons(3);
    EnablePlaneButtons(false);
    EnableAxisButtons(false, false, false);
    CheckItem(IDC_RW_BENDING, false);
    EnableItem(IDC_RW_BENDING, false);
    Enable(radiusEdit, false);
    // Aligned before the dial is filled, because the dial copies its origin and directions from
    // the state. Its normal is the X axis and its zero direction the Y axis, which puts it into
    // the YZ plane.
    command->AlignCompassToSegment(false);
    FrameDisplaySettings& dial = state.frameDisplay;
    dial.enabled = 1;
    dial.origin = state.origin;
    dial.normal = state.axisX;
    dial.refDirection = state.axisY;
    command->BuildDial(false);
}

void DesignPage::SetBranchDirectionControls() {
    CompassState& state = command->EditState();
    state.state2 = 1;
    state.state3 = 1;
    state.options[kOrthogonalInput] = 0;
    state.options[kPolarInput] = 1;
    EnableItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_POLAR, false);
    EnableItem(IDC_RW_ENTER, false);
    // The direction of a branch is given by an angle alone, so the length stays locked as well.
    EnableValueEdits(false, false, false, false, true);
    CheckAxisButtons(true, false, false);
    CheckPlaneButtons(1);
    EnablePlaneButtons(false);
    EnableAxisButtons(false, false, false);
    // ApplyMode has just enabled these two through EnableModeButtons, so they have to be disabled
    // after it, here.
    EnableToolbarButton(modeBar, ID_P3D_CHANGE_UCS, false);
    EnableToolbarButton(modeBar, ID_RW_UCS_FROM_POINT, false);
}

// Modes that wait for a pick take no typed values.
void DesignPage::SetPickControls(INT mode) {
    CompassState& state = command->EditState();
    EnableItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_POLAR, false);
    EnableItem(IDC_RW_ENTER, false);
    EnableValueEdits(false, false, false, false, false);
    EnablePlaneButtons(false);
    EnableAxisButtons(false, false, false);
    // Editing dimensions needs them visible. The button is checked before the toggle is called,
    // because ToggleAllDimensions reads the option back from the button and would otherwise switch
    // it off again. The frames below work the same way.
    if (mode == kModeEditDimensions && !state.options[kShowAllDimensions]) {
        state.options[kShowAllDimensions] = 1;
        CheckToolbarButton(toolsBar, ID_RW_SHOW_ALL_DIMENSIONS, true);
        ToggleAllDimensions();
    } else if (mode == kModeUcsFromPoint && !state.options[kShowAllUcs]) {
        state.options[kShowAllUcs] = 1;
        CheckToolbarButton(toolsBar, ID_RW_SHOW_ALL_UCS, true);
        ToggleAllUcs();
    } else if (mode == kModeMakeBending && MinBendRadius() > kTolerance) {
        EnableItem(IDC_RW_BENDING, true);
        Enable(radiusEdit, true);
        CheckItem(IDC_RW_BENDING, true);
        OnBendingCheck();
    }
}

// Clears the choices in the state together with the buttons, so that no plane, axis or input kind
// carries over from the mode before.
void DesignPage::SetIdleControls() {
    CompassState& state = command->EditState();
    state.state2 = 0;
    state.state3 = 0;
    state.options[kOrthogonalInput] = 0;
    state.options[kPolarInput] = 0;
    EnableItem(IDC_RW_ORTHOGONAL, false);
    EnableItem(IDC_RW_POLAR, false);
    EnableItem(IDC_RW_ENTER, false);
    EnableValueEdits(false, false, false, false, false);
    EnableItem(IDC_RW_BENDING, false);
    Enable(radiusEdit, false);
    CheckPlaneButtons(0);
    CheckAxisButtons(false, false, false);
    EnablePlaneButtons(false);
    EnableAxisButtons(false, false, false);
}

// ---------------------------------------------------------------------------------------------
// Bending, tools and the edit state

void DesignPage::RefreshBending() {
    // Works from the command's mode, which during SetMode is still the old one.
    CompassState& state = command->EditState();
    if (state.mode == kModeIdle || !IsWindow(window))
        return;
    TmRoutePoint point;
    TrmArray<TmRouteSegment> segments;
    INT lines = 0, arcs = 0;
    // If the current point is not found, both counts stay 0, which makes the turn unavailable.
    if (command->Route().GetPointWithSegments(state.currentIds[kCurrentPoint], point, segments))
        for (INT i = 0; i < segments.GetSize(); ++i) {
            lines += static_cast<UINT>(segments.ElementAt(i).geometry.kind) == kLineKind ? 1 : 0;
            arcs += static_cast<UINT>(segments.ElementAt(i).geometry.kind) == kArcKind ? 1 : 0;
        }
    // The dial belongs to input by angle: the turn, the branch direction, and serial building
    // while polar input is on.
    const bool dial = state.mode == kModeTurnAngle || state.mode == kModeBranchDirection ||
                      (state.mode == kModeSerialBuilding && state.options[kPolarInput]);
    state.frameDisplay.enabled = dial ? 1 : 0;
    command->ShowDial(dial, true);
    // Exactly one line and no arc means a free line end. At a point between two lines the count is
    // 2, and after a bend there is an arc, so neither allows the turn.
    turnAvailable = arcs == 0 && lines == 1 ? 1 : 0;
    EnableToolbarButton(modeBar, ID_RW_TURN, !RouteEmpty() && turnAvailable);
    // Making a bend works on existing points, so that mode is exempt from the free end but not
    // from the smallest radius. The turn rules out bending in any case.
    bool available = MinBendRadius() > kTolerance && ((arcs == 0 && lines == 1) || state.mode == kModeMakeBending);
    if (state.mode == kModeTurnAngle)
        available = false;
    bendingAvailable = available ? 1 : 0;
    if (!available) {
        CheckItem(IDC_RW_BENDING, false);
        // Called after the box is cleared, so that the change is applied as if the user had made
        // it.
        OnBendingCheck();
    }
    // While a bend is being made the box is locked, but the radius stays editable as long as the
    // box is checked.
    EnableItem(IDC_RW_BENDING, available && state.mode != kModeMakeBending);
    Enable(radiusEdit, available && ItemChecked(IDC_RW_BENDING));
    SyncMeasureButtons();
    UpdateUndoRedo();
}

void DesignPage::UpdateUndoRedo() {
    const INT count = command->GetHistoryCount();
    const INT position = command->GetHistoryPosition();
    // The position counts the steps in effect. With 3 steps, position 3 allows only undo, 0 only
    // redo, and 1 or 2 both.
    EnableToolbarButton(toolsBar, ID_RW_UNDO, count > 0 && position > 0);
    EnableToolbarButton(toolsBar, ID_RW_REDO, count > 0 && position < count);
}

void DesignPage::ToggleAllUcs() {
    CompassState& state = command->EditState();
    // The button is the source and the option follows it, so callers have to set the button first.
    state.options[kShowAllUcs] = IsToolbarButtonChecked(toolsBar, ID_RW_SHOW_ALL_UCS) ? 1 : 0;
    command->Route().ShowPointAxes(state.options[kShowAllUcs] != 0, true);
}

// Switching the dimensions off while editing them leaves the dimension mode.
void DesignPage::ToggleAllDimensions() {
    CompassState& state = command->EditState();
    state.options[kShowAllDimensions] = IsToolbarButtonChecked(toolsBar, ID_RW_SHOW_ALL_DIMENSIONS) ? 1 : 0;
    command->Route().ShowAnnotations(state.options[kShowAllDimensions] != 0, true);
    // Only switching off during dimension editing goes on from here. The page then returns to the
    // mode kept in nextMode, and the command is interrupted as in ChooseMode.
    if (state.options[kShowAllDimensions] || state.mode != kModeEditDimensions)
        return;
    SetMode(state.nextMode);
    command->Interrupt();
}

// The opposite direction to the toggles: the buttons and boxes are set from the command's state.
void DesignPage::SyncWithEditState() {
    const CompassState& state = command->EditState();
    CheckPlaneButtons(state.state3);
    // Codes 1 to 3 are the single axes X, Y and Z, and 4 to 6 the pairs XY, XZ and YZ. Code 5, for
    // example, checks X and Z.
    const INT axis = state.state2;
    CheckAxisButtons(axis == 1 || axis == 4 || axis == 5, axis == 2 || axis == 4 || axis == 6,
                     axis == 3 || axis == 5 || axis == 6);
    CheckItem(IDC_RW_ORTHOGONAL, state.options[kOrthogonalInput] != 0);
    CheckItem(IDC_RW_POLAR, state.options[kPolarInput] != 0);
    CheckItem(IDC_RW_BENDING, state.options[kBendingEnabled] != 0);
    CheckToolbarButton(toolsBar, ID_RW_SHOW_ALL_DIMENSIONS, state.options[kShowAllDimensions] != 0);
    CheckToolbarButton(toolsBar, ID_RW_SHOW_ALL_UCS, state.options[kShowAllUcs] != 0);
    // Comes last, because it may clear the bending box again where the current point allows no
    // bend.
    RefreshBending();
}

// The plane and axis buttons, the radios, the value edits and Enter, as a temporary mode found
// them.
void DesignPage::SaveControlState() {
    // Two running indices, since not every control has a check: 14 enabled flags for the axes,
    // planes, radios, five edits and Enter, but only 8 checked flags for the first three groups.
    INT e = 0, c = 0;
    for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id, ++e, ++c) {
        m_saved.enabled[e] = IsToolbarButtonEnabled(directionBar, id);
        m_saved.checked[c] = IsToolbarButtonChecked(directionBar, id);
    }
    for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id, ++e, ++c) {
        m_saved.enabled[e] = IsToolbarButtonEnabled(planeBar, id);
        m_saved.checked[c] = IsToolbarButtonChecked(planeBar, id);
    }
    for (INT id : {IDC_RW_ORTHOGONAL, IDC_RW_POLAR}) {
        m_saved.enabled[e++] = IsWindowEnabled(GetDlgItem(window, id)) != FALSE;
        m_saved.checked[c++] = ItemChecked(id);
    }
    for (HWND edit : {editX, editY, editZ, lengthEdit, angleEdit})
        m_saved.enabled[e++] = IsWindowEnabled(edit) != FALSE;
    m_saved.enabled[e] = IsWindowEnabled(GetDlgItem(window, IDC_RW_ENTER)) != FALSE;
}

void DesignPage::RestoreControlState() {
    // The controls must be visited in the same order as in SaveControlState, because the flags are
    // found by position alone. A control added to one method has to be added at the same place in
    // the other.
    INT e = 0, c = 0;
    for (INT id = ID_PC_AXIS_X; id <= ID_PC_AXIS_Z; ++id, ++e, ++c) {
        EnableToolbarButton(directionBar, id, m_saved.enabled[e]);
        CheckToolbarButton(directionBar, id, m_saved.checked[c]);
    }
    for (INT id = ID_PC_PLANE_XY; id <= ID_PC_PLANE_YZ; ++id, ++e, ++c) {
        EnableToolbarButton(planeBar, id, m_saved.enabled[e]);
        CheckToolbarButton(planeBar, id, m_saved.checked[c]);
    }
    for (INT id : {IDC_RW_ORTHOGONAL, IDC_RW_POLAR}) {
        EnableItem(id, m_saved.enabled[e++]);
        CheckItem(id, m_saved.checked[c++]);
    }
    for (HWND edit : {editX, editY, editZ, lengthEdit, angleEdit})
        Enable(edit, m_saved.enabled[e++]);
    EnableItem(IDC_RW_ENTER, m_saved.enabled[e]);
    // The measure buttons are not part of the snapshot, so they are brought into line with the
    // restored edits.
    SyncMeasureButtons();
}
