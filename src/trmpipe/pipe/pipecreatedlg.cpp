// The universal create-pipe dialog: opening on a new or stored path, the tool bars, the
// construction modes and the working plane, the first-segment lock, deleting the last segment,
// the point frames, the compass, the preview, OK and Cancel. The point entry is in
// pipecreatepoint.cpp, the joins to parts and axes in pipecreatejoin.cpp.
#include "pipecreatedlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "pipe3ddlg.h"
#include "pipeacadcmd.h"
#include "pipedialogs.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/text.h"
#include "win/window.h"

namespace {

constexpr UINT kSmallIconId = 101;
constexpr LPCWSTR kPlacementKey = u"Pipe3dUniCreateDialog";
constexpr INT kLayout2PointLimit = 21;
constexpr double kFrameSize = 50.0;

TBBUTTON Button(INT image, INT command, BYTE style = TBSTYLE_BUTTON) {
    return DialogButton(image, command, style);
}

// The tolerance applies to the cosine of the angle, since both vectors are normalised first. A
// zero `u` has no direction and counts as not perpendicular, so SetPathData does not take such a
// part axis for its frame.
bool IsPerpendicular(const TmGeVector3d& u, const TmGeVector3d& v) {
    return !u.isZeroLength() && std::fabs(u.normal().dotProduct(v.normal())) < 1e-4;
}

// A slot of PointFrames whose three axes are all shorter than 1e-4 holds no usable frame.
// ShowPointFrame and OnSetUcs pass over it.
bool ZeroFrame(const PointFrame& frame) {
    return frame.x.length() < 1e-4 && frame.y.length() < 1e-4 && frame.z.length() < 1e-4;
}

}  // namespace

CUniCreatePipe3DDialog::CUniCreatePipe3DDialog(CWnd* parent)
    : CPipe3DDialogBase(IDD_PIPE3D_CREATE, parent, kPlacementKey) {}

// ---------------------------------------------------------------------------------------------
// Opening

BOOL CUniCreatePipe3DDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CreateToolbars();
    CreateIcons();
    // The compass flag sits in the global command and may hold a value from before this dialog. It
    // is cleared ahead of OnPlane, because UpdateConstructionMode toggles the compass when it
    // finds the flag set.
    gInvPipeCommand.compass.enabled = 0;
    WorkPlane = 1;
    ConstructionMode = 1;
    Press(m_bars[kCreateBarPlane], ID_PC_PLANE_XY, true);
    // Needs the tool bars to exist already: the construction mode is worked out from the pressed
    // state of the axis buttons.
    OnPlane(1);
    SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    RestorePlacement();
    EndConnected = false;
    Ready = true;
    PointNumber = 1;
    SetDlgItemText(IDC_PC_POINT, u"1");
    TrmStringW title;
    LoadResString(title, IDS_PC_TITLE);
    SetWindowText(title);
    ResetInputs(true);
    EnableControls(true);
    return TRUE;
}

void CUniCreatePipe3DDialog::CreateToolbars() {
    const BYTE check = TBSTYLE_CHECK;
    const TBBUTTON plane[] = {Button(0, ID_PC_PLANE_XY, TBSTYLE_CHECKGROUP), Button(1, ID_PC_PLANE_XZ, TBSTYLE_CHECKGROUP),
                              Button(2, ID_PC_PLANE_YZ, TBSTYLE_CHECKGROUP)};
    const TBBUTTON axis[] = {Button(0, ID_PC_AXIS_X, check), Button(1, ID_PC_AXIS_Y, check), Button(2, ID_PC_AXIS_Z, check)};
    const TBBUTTON main[] = {Button(0, ID_PC_INSERT),          Button(1, ID_PC_CONNECT, check),
                             Button(2, ID_PC_EXTEND_AXIS, check), Button(3, ID_P3D_CHANGE_UCS, check),
                             Button(4, ID_PC_DISTANCE_FACE, check), Button(5, ID_PC_DELETE_LAST, check),
                             Button(6, ID_PC_COMPASS, check),     Button(7, ID_PC_COMPASS_SETTINGS),
                             Button(8, ID_P3D_EXPORT)};
    const TBBUTTON help[] = {Button(0, ID_P3D_HELP), Button(1, ID_P2D_BASE_PARAMETERS)};
    const TBBUTTON ucs[] = {Button(0, ID_PC_SHOW_UCS, check), Button(1, ID_PC_SET_UCS)};
    const TBBUTTON previous[] = {Button(0, ID_P3D_PREVIOUS)};
    const TBBUTTON next[] = {Button(0, ID_P3D_NEXT)};
    // The button counts are written by hand, so a button added to an array above needs its count
    // raised here too. The rest of the dialog reaches the bars through the kCreateBar indexes of
    // m_bars, so the order of these entries matters as well.
    const DialogBarSpec bars[] = {
        {plane, 3, IDC_PC_PLANEBAR, 24, 15, IDB_PC_PLANE}, {axis, 3, IDC_PC_AXISBAR, 24, 15, IDB_PC_AXIS},
        {main, 9, IDC_PC_MAINBAR, 20, 20, IDB_PC_MAIN},    {help, 2, IDC_PC_HELPBAR, 16, 15, IDB_PC_HELP},
        {ucs, 2, IDC_PC_UCSBAR, 18, 18, IDB_PC_UCS},       {previous, 1, IDC_PC_PREVBAR, 16, 15, IDB_P3D_PREV},
        {next, 1, IDC_PC_NEXTBAR, 16, 15, IDB_P3D_NEXT}};
    CreateBars(bars, 7, m_bars, m_images);
}

void CUniCreatePipe3DDialog::CreateIcons() {
    // Lists 7 and 8 follow the seven places handed to CreateBars, and OnDestroyWindow releases all
    // nine together with the icons taken from them below.
    m_images[7] = LoadToolbarImages(IDB_PC_POLAR, 16, 16);
    m_images[8] = LoadToolbarImages(IDB_PC_FIELDS, 16, 16);
    const struct {
        INT list, image, control;
    } icons[7] = {{7, 0, IDC_PC_LENGTH_ICON}, {7, 1, IDC_PC_ANGLE_ICON},  {8, 0, IDC_PC_X_ICON},      {8, 1, IDC_PC_Y_ICON},
                  {8, 2, IDC_PC_Z_ICON},      {8, 3, IDC_PC_RADIUS_ICON}, {8, 4, IDC_PC_DISTANCE_ICON}};
    for (INT i = 0; i < 7; ++i) {
        if (!m_images[icons[i].list])
            continue;
        m_icons[i] = ImageList_GetIcon(m_images[icons[i].list], icons[i].image, 0);
        SendDlgItemMessage(icons[i].control, STM_SETICON, reinterpret_cast<WPARAM>(m_icons[i]), 0);
    }
}

// Fills the rows from the stored path, or starts a new one, and sets the working frame at the
// point where drawing goes on. From here on the last row is the tentative point still being drawn,
// and PointCount includes it. A new path therefore starts with two rows on the same start point,
// one placed and one tentative.
void CUniCreatePipe3DDialog::SetPathData(const PipeEnds& ends) {
    CManipulationTools& tools = Tools();
    tools.m_Rows.RemoveAll();
    const bool stored = tools.m_pObject->exData.GetSize() > 0;
    if (stored) {
        tools.ReadPath();
        PointCount = Rows();
        // Frame i belongs to the segment from point i - 1 to point i and has its origin at that
        // segment's start. OnDeleteLastSegment relies on this: the frame it takes off the end
        // gives back the point that drawing returns to.
        for (INT i = 1; i < PointCount; ++i) {
            const TmGePoint3d p = RowAt(i - 1).point, q = RowAt(i).point;
            SetFrameFrom((q - p).normal());
            StoreFrame(i, p);
        }
        LastDir = (RowAt(PointCount - 1).point - RowAt(PointCount - 2).point).normal();
        CurrentPoint = RowAt(PointCount - 1).point;
        ResetInputs(false);
    } else {
        PointCount = 2;
        LastDir = ends.startDir;
        CurrentPoint = ends.startPoint;
        PathSectionRow row;
        row.point = CurrentPoint;
        tools.m_Rows.Add(row);
        tools.m_Rows.Add(row);
    }
    m_frameX = LastDir;
    // perpVector gives some perpendicular, so the roll of the frame about the pipe is arbitrary.
    // When the first linked part has an x or y axis square to the pipe, that axis is used instead
    // and the frame lines up with the part.
    m_frameY = m_frameX.perpVector();
    const trmWorkIDArray& links = tools.m_pObject->links;
    PipePart part(links.GetSize() > 0 ? gpTmObjManager->getObject(links.GetData()[0]) : nullptr);
    if (part && IsPerpendicular(part->xAxis, m_frameX))
        m_frameY = part->xAxis;
    else if (part && IsPerpendicular(part->yAxis, m_frameX))
        m_frameY = part->yAxis;
    m_frameY = m_frameY.normal();
    m_frameZ = m_frameX.crossProduct(m_frameY).normal();
    StoreFrame(0, CurrentPoint);
    ShowWorkFrame(-1);
    RefreshPreview();
    // The tentative row of a stored path is added after the preview, because its point is not set
    // yet and would be drawn as a segment.
    if (stored) {
        tools.m_Rows.Add(PathSectionRow());
        ++PointCount;
    }
    // Two rows mean a new path: a stored path of two points has three rows by now.
    if (PointCount == 2) {
        LockFirstSegment(true);
        Enable(m_bars[kCreateBarMain], ID_PC_DELETE_LAST, false);
    }
}

// ---------------------------------------------------------------------------------------------
// Buttons and controls

HWND CUniCreatePipe3DDialog::BarOf(UINT id) const {
    // TB_COMMANDTOINDEX answers -1 on a bar that does not hold the command, so an id found on no
    // bar gives null.
    for (HWND bar : m_bars) {
        if (bar && ::SendMessageW(bar, TB_COMMANDTOINDEX, id, 0) >= 0)
            return bar;
    }
    return nullptr;
}

bool CUniCreatePipe3DDialog::IsPressed(HWND bar, UINT id) const {
    return ::SendMessageW(bar, TB_ISBUTTONCHECKED, id, 0) != 0;
}

void CUniCreatePipe3DDialog::Press(HWND bar, UINT id, bool pressed) const {
    ::SendMessageW(bar, TB_CHECKBUTTON, id, pressed ? TRUE : FALSE);
}

void CUniCreatePipe3DDialog::Enable(HWND bar, UINT id, bool enabled) const {
    ::SendMessageW(bar, TB_ENABLEBUTTON, id, enabled ? TRUE : FALSE);
}

// Plane 1 is XY, 2 is XZ and 3 is YZ. The axis square to the plane is disabled and one axis in the
// plane is pressed, Y for YZ and X otherwise, so a change of plane ends in a mode with a single
// axis. Setting a button's check sends no command, hence the explicit call at the end.
void CUniCreatePipe3DDialog::OnPlane(INT plane) {
    HWND axis = m_bars[kCreateBarAxis];
    Press(axis, ID_PC_AXIS_X, plane != 3);
    Press(axis, ID_PC_AXIS_Y, plane == 3);
    Press(axis, ID_PC_AXIS_Z, false);
    Enable(axis, ID_PC_AXIS_X, plane != 3);
    Enable(axis, ID_PC_AXIS_Y, plane != 2);
    Enable(axis, ID_PC_AXIS_Z, plane != 1);
    WorkPlane = plane;
    UpdateConstructionMode();
}

// Turns the pressed axis buttons into the construction mode and brings the edit fields, the
// tentative rows and the compass in line with it. No axis gives mode 0, one axis gives 1 to 3 for
// X, Y and Z, and two axes give 4 to 6.
void CUniCreatePipe3DDialog::UpdateConstructionMode() {
    HWND axis = m_bars[kCreateBarAxis];
    const bool x = IsPressed(axis, ID_PC_AXIS_X), y = IsPressed(axis, ID_PC_AXIS_Y), z = IsPressed(axis, ID_PC_AXIS_Z);
    // Has to be read before ConstructionMode changes, since the comparison further down decides
    // whether a tentative row is added or removed.
    const bool wasTwo = TwoSegmentMode();
    // X and Z pressed give 1 + 4 = 5, and entry 5 is mode 5, where the Y field is disabled. Three
    // pressed axes give -1, which leaves the former mode in force.
    static const INT kModes[8] = {0, 1, 2, 4, 3, 5, 6, -1};  // by the bits x, y, z
    const INT mode = kModes[(x ? 1 : 0) | (y ? 2 : 0) | (z ? 4 : 0)];
    if (mode >= 0)
        ConstructionMode = mode;
    if (mode == 1 || mode == 2 || mode == 3)
        LastDir = mode == 1 ? m_frameX : mode == 2 ? m_frameY : m_frameZ;
    const bool polar = ConstructionMode >= 1 && ConstructionMode <= 3;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_LENGTH), polar);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_ANGLE), polar);
    const bool two = TwoSegmentMode();
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_X), !two || ConstructionMode != 6);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_Y), !two || ConstructionMode != 5);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_Z), !two || ConstructionMode != 4);
    // Drawing two segments at once needs a second tentative row, which starts as a copy of the
    // last one. It is added or removed just when the kind of mode changes, so a change from one
    // pair of axes to another leaves the row count alone.
    if (two && !wasTwo && Rows() > 0) {
        Tools().m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
        ++PointCount;
    } else if (!two && wasTwo && Rows() > 0) {
        Tools().m_Rows.RemoveAt(Rows() - 1);
        --PointCount;
    }
    HWND main = m_bars[kCreateBarMain];
    // Without an axis the direction is free, so the compass is switched on. In the other modes its
    // button is disabled, and a compass that is still on is toggled off by the first argument of
    // UpdateCompass.
    if (ConstructionMode == 0) {
        Enable(main, ID_PC_COMPASS, true);
        Press(main, ID_PC_COMPASS, true);
        gInvPipeCommand.compass.enabled = 1;
        UpdateCompass(false, true);
    } else {
        Press(main, ID_PC_COMPASS, false);
        Enable(main, ID_PC_COMPASS, false);
        if (gInvPipeCommand.compass.enabled)
            UpdateCompass(true, true);
    }
    UpdateLimitButtons();
}

// While the first segment is drawn its direction is fixed, so the planes, axes and frame tools are
// disabled, as are Y, Z, angle and radius. X and length are left alone for its extent. Unlocking
// enables just the two axes that lie in the working plane.
void CUniCreatePipe3DDialog::LockFirstSegment(bool lock) {
    HWND axis = m_bars[kCreateBarAxis];
    Enable(axis, ID_PC_AXIS_X, !lock && WorkPlane != 3);
    Enable(axis, ID_PC_AXIS_Y, !lock && WorkPlane != 2);
    Enable(axis, ID_PC_AXIS_Z, !lock && WorkPlane != 1);
    for (UINT id : {ID_PC_PLANE_XY, ID_PC_PLANE_XZ, ID_PC_PLANE_YZ})
        Enable(m_bars[kCreateBarPlane], id, !lock);
    for (INT id : {IDC_PC_Y, IDC_PC_Z, IDC_PC_ANGLE, IDC_PC_RADIUS, IDC_PC_POINT})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), !lock);
    Enable(m_bars[kCreateBarMain], ID_P3D_CHANGE_UCS, !lock);
    Enable(m_bars[kCreateBarUcs], ID_PC_SHOW_UCS, !lock);
    Enable(m_bars[kCreateBarUcs], ID_PC_SET_UCS, !lock);
    Enable(m_bars[kCreateBarPrev], ID_P3D_PREVIOUS, !lock);
    Enable(m_bars[kCreateBarNext], ID_P3D_NEXT, !lock);
}

void CUniCreatePipe3DDialog::EnableControls(bool pointEntry) {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PC_DISTANCE), !pointEntry);
    for (INT id : {IDC_PC_X, IDC_PC_Y, IDC_PC_Z, IDC_PC_RADIUS, IDC_PC_LENGTH, IDC_PC_ANGLE})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), pointEntry);
}

void CUniCreatePipe3DDialog::ResetInputs(bool zeroRadius) {
    // Writing the length and angle fields raises EN_CHANGE, and OnCommand then sets the
    // coordinates to zero once more.
    for (INT id : {IDC_PC_X, IDC_PC_Y, IDC_PC_Z, IDC_PC_LENGTH, IDC_PC_ANGLE, IDC_PC_DISTANCE})
        SetDlgItemText(id, u"0.000");
    TrmStringW radius(u"0.000");
    // The first segment has no corner before it, so its radius starts at zero. Later ones start
    // from m_MinBendExcess.
    if (!zeroRadius)
        radius.Format(u"%.3lf", Tools().m_MinBendExcess);
    SetDlgItemText(IDC_PC_RADIUS, radius);
}

void CUniCreatePipe3DDialog::UpdateLimitButtons() {
    // The added 1 or 2 evens out the extra tentative row of the two-segment mode. With one axis,
    // 19 rows give 21 and are still within the limit, while 20 give 22 and disable both buttons.
    // With two axes the same step lies between 20 and 21 rows.
    const bool full = Tools().m_Version == 2 && Rows() + (TwoSegmentMode() ? 1 : 2) > kLayout2PointLimit;
    Enable(m_bars[kCreateBarMain], ID_PC_EXTEND_AXIS, !full);
    Enable(m_bars[kCreateBarMain], ID_PC_CONNECT, !full);
}

// Releasing a button this way sends no command, so the handlers of the released tools do not run.
void CUniCreatePipe3DDialog::UncheckOtherTools(UINT id) {
    HWND main = m_bars[kCreateBarMain];
    for (INT i = 0; i < GetToolbarButtonCount(main); ++i) {
        TBBUTTON button;
        if (GetToolbarButton(main, i, button) && button.idCommand != static_cast<INT>(id) &&
            (button.fsState & TBSTATE_CHECKED))
            Press(main, button.idCommand, false);
    }
}

// A tool button that asks the command for a pick.
void CUniCreatePipe3DDialog::OnToolRequest(UINT id, INT state) {
    trmCmd4Inv_Pipe& cmd = gInvPipeCommand;
    // The check button has already changed when its command arrives, so pressed means the tool was
    // just chosen and released means it was given up. The command is woken last, with both state
    // and toolActive in place.
    if (IsPressed(m_bars[kCreateBarMain], id)) {
        UncheckOtherTools(id);
        cmd.state = state;
        cmd.toolActive = 1;
    } else {
        cmd.state = kInvFree;
        cmd.toolActive = 0;
        // Giving up the face also ends the distance entry, so the point fields are enabled again
        // and the distance field is disabled.
        if (id == ID_PC_DISTANCE_FACE) {
            cmd.distanceFacePicked = 0;
            EnableControls(true);
        }
    }
    cmd.Wake();
}

// Esc gives up a waiting pick: the buttons are released and the command is told, so that its
// next pick is not taken for the released tool.
void CUniCreatePipe3DDialog::OnEscape() {
    HWND main = m_bars[kCreateBarMain];
    for (UINT id : {ID_PC_EXTEND_AXIS, ID_P3D_CHANGE_UCS, ID_PC_DISTANCE_FACE})
        Press(main, id, false);
    trmCmd4Inv_Pipe& cmd = gInvPipeCommand;
    if (cmd.distanceFacePicked)
        EnableControls(true);
    cmd.distanceFacePicked = 0;
    cmd.Request(kInvFree, false);
}

// ---------------------------------------------------------------------------------------------
// Deleting the last segment

void CUniCreatePipe3DDialog::OnDeleteLastSegment() {
    HWND main = m_bars[kCreateBarMain];
    TrmStringW text;
    LoadResString(text, IDS_DELETE_LAST_SEGMENT);
    if (TrmMessageBox(m_hWnd, text, MB_ICONWARNING | MB_YESNO) != IDYES) {
        // The button is of the check style and would stay down after the click, so it is released
        // by hand here and at the end.
        Press(main, ID_PC_DELETE_LAST, false);
        return;
    }
    TrmArray<PathSectionRow>& rows = Tools().m_Rows;
    if (TwoSegmentMode())
        rows.RemoveAt(Rows() - 1);
    // With rows p0, p1, p2 and the tentative t, the last two go and a copy of p1 is added, which
    // leaves p0, p1, p1: p1 is placed and the new tentative point starts on it. Its radius is
    // cleared because it is the end of the pipe again. From p0, p1, t the result is p0, p0, the
    // state of a new path.
    if (Rows() > 2) {
        // Taken by value, because the rows are removed before it is added again.
        PathSectionRow previous = RowAt(Rows() - 3);
        previous.radius = 0;
        RowAt(Rows() - 3).radius = 0;
        rows.RemoveAt(Rows() - 2, 2);
        rows.Add(previous);
        // The second tentative row is put back although OnPlane(1) below leaves the two-segment
        // mode: UpdateConstructionMode removes one row on that change and would otherwise take the
        // tentative one.
        if (TwoSegmentMode())
            rows.Add(PathSectionRow(RowAt(Rows() - 2)));
    }
    PointCount = Rows();
    if (PointFrames.GetSize() > 0) {
        // The frame is copied before it is removed. It carries the start of the deleted segment,
        // which becomes the current point, and the axes that were in use there.
        const PointFrame frame = PointFrames.GetData()[PointFrames.GetSize() - 1];
        CurrentPoint = frame.origin;
        m_frameX = frame.x.normal();
        m_frameY = frame.y.normal();
        m_frameZ = frame.z.normal();
        PointFrames.RemoveAt(PointFrames.GetSize() - 1);
    }
    LastDir = m_frameX;
    const bool first = Rows() <= 2 + (TwoSegmentMode() ? 1 : 0);
    if (first)
        Enable(main, ID_PC_DELETE_LAST, false);
    Press(m_bars[kCreateBarPlane], ID_PC_PLANE_XY, true);
    OnPlane(1);
    ShowWorkFrame(1);
    RefreshPreview();
    ResetInputs(first);
    // Comes after OnPlane, which enables axis buttons that must stay disabled while the first
    // segment is drawn.
    LockFirstSegment(first);
    if (gInvPipeCommand.distanceFacePicked) {
        gInvPipeCommand.distanceFacePicked = 0;
        EnableControls(true);
    }
    Press(main, ID_PC_DELETE_LAST, false);
    UpdateLimitButtons();
}

// ---------------------------------------------------------------------------------------------
// Point frames and the working frame

void CUniCreatePipe3DDialog::SetFrameFrom(const TmGeVector3d& x) {
    m_frameX = x.normal();
    m_frameY = m_frameX.perpVector().normal();
    m_frameZ = m_frameX.crossProduct(m_frameY).normal();
}

void CUniCreatePipe3DDialog::StoreFrame(INT index, const TmGePoint3d& origin) {
    PointFrame frame{m_frameX, m_frameY, m_frameZ, origin};
    PointFrames.SetAtGrow(index, frame);
}

// FramePoint and ToFrame undo each other as long as the three axes are of unit length and square
// to one another. With the current point at (10, 0, 0) and the frame's x axis along (0, 1, 0),
// local (5, 0, 0) is (10, 5, 0) in the model, and ToFrame returns 5 for it.
TmGePoint3d CUniCreatePipe3DDialog::FramePoint(const TmGePoint3d& local) const {
    return CurrentPoint + m_frameX * local.x + m_frameY * local.y + m_frameZ * local.z;
}

TmGePoint3d CUniCreatePipe3DDialog::ToFrame(const TmGePoint3d& model) const {
    const TmGeVector3d d = model - CurrentPoint;
    return TmGePoint3d(d.dotProduct(m_frameX), d.dotProduct(m_frameY), d.dotProduct(m_frameZ));
}

TmGeVector3d CUniCreatePipe3DDialog::PlaneNormal() const {
    return WorkPlane == 1 ? m_frameZ : WorkPlane == 2 ? m_frameY : m_frameX;
}

void CUniCreatePipe3DDialog::OnPointStep(INT step) {
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_PC_POINT, text, 32);
    int number = 0;
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &number) != 1)
        return;
    TrmStringW value;
    value.Format(u"%d", number + step);
    // Writing the text raises EN_CHANGE, so the wrap at either end and the display are left to
    // OnPointNumberChanged.
    SetDlgItemText(IDC_PC_POINT, value);
}

void CUniCreatePipe3DDialog::OnPointNumberChanged() {
    if (!Ready)
        return;
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_PC_POINT, text, 32);
    int v = 0;
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &v) != 1)
        return;
    const int typed = v;
    // The number runs from 1 to PointCount - 2 and wraps. With PointCount 5, a step on from 3
    // writes 4 and becomes 1, and a step back from 1 writes 0 and becomes 3.
    if (v > PointCount - 2)
        v = 1;
    else if (v <= 0)
        v = PointCount - 2;
    // The corrected text raises EN_CHANGE and enters this method again. It is written just when it
    // differs from what was typed, which ends the recursion.
    if (v != typed) {
        TrmStringW value;
        value.Format(u"%d", v);
        SetDlgItemText(IDC_PC_POINT, value);
    }
    PointNumber = v;
    OnShowUcs();
}

void CUniCreatePipe3DDialog::OnShowUcs() {
    if (IsPressed(m_bars[kCreateBarUcs], ID_PC_SHOW_UCS))
        ShowPointFrame(true, PointNumber);
    else
        ShowPointFrame(false, 1);
}

void CUniCreatePipe3DDialog::ShowPointFrame(bool show, INT index) {
    if (index < 0 || index >= PointFrames.GetSize() || ZeroFrame(PointFrames.GetData()[index]))
        return;
    const PointFrame& frame = PointFrames.GetData()[index];
    trmGeomEntArray* arrows = gInvPipeCommand.Array(kArrAxisArrowsB);
    if (!arrows || arrows->GetSize() < 3)
        return;
    const TmGeVector3d axes[3] = {frame.x, frame.y, frame.z};
    for (INT i = 0; i < 3; ++i)
        *arrows->ElementAt(i).AsArrow() = trmArrow(frame.origin, axes[i] * (kFrameSize / 2));
    // These arrows are half as long as those of the working frame, 25 against 50, so the two can
    // be told apart when they share an origin.
    gInvPipeCommand.Item(kArrAxisArrowsB)->show(show);
    gInvPipeCommand.UpdateDisplay();
}

void CUniCreatePipe3DDialog::OnSetUcs() {
    if (PointNumber < 0 || PointNumber >= PointFrames.GetSize() || ZeroFrame(PointFrames.GetData()[PointNumber]))
        return;
    const PointFrame& frame = PointFrames.GetData()[PointNumber];
    // The axes alone are taken over. CurrentPoint stays, so drawing goes on from the same place in
    // the directions of the chosen point.
    m_frameX = frame.x;
    m_frameY = frame.y;
    m_frameZ = frame.z;
    LastDir = m_frameX;
    ShowWorkFrame(0);
}

// Moves the arrows and labels of the working frame to the current point. With flag 0 the display
// is updated here. With another value that is left to the caller, and SetPathData and
// OnDeleteLastSegment both call RefreshPreview next.
void CUniCreatePipe3DDialog::ShowWorkFrame(INT flag) {
    trmCmd4Inv_Pipe& cmd = gInvPipeCommand;
    trmGeomEntArray* arrows = cmd.Array(kArrAxisArrowsA);
    trmGeomEntArray* labels = cmd.Array(kArrAxisLabels);
    if (arrows && labels && arrows->GetSize() >= 3 && labels->GetSize() >= 3) {
        const TmGeVector3d axes[3] = {m_frameX, m_frameY, m_frameZ};
        for (INT i = 0; i < 3; ++i) {
            *arrows->ElementAt(i).AsArrow() = trmArrow(CurrentPoint, axes[i] * kFrameSize);
            if (trmText* text = labels->ElementAt(i).AsText())
                text->SetPosition(CurrentPoint + axes[i] * (kFrameSize + 5));
        }
        cmd.Item(kArrAxisArrowsA)->show(true);
        cmd.Item(kArrAxisLabels)->show(true);
    }
    if (cmd.compass.enabled)
        UpdateCompass(false, flag != 0);
    if (flag == 0)
        cmd.UpdateDisplay();
}

// ---------------------------------------------------------------------------------------------
// Compass and preview

void CUniCreatePipe3DDialog::UpdateCompass(bool toggle, bool redraw) {
    FrameDisplaySettings& compass = gInvPipeCommand.compass;
    if (toggle)
        compass.enabled = compass.enabled ? 0 : 1;
    // Index of the first tentative row. From 2 upwards there are two placed points before it: with
    // rows p0, p1, t it is 2, so the compass sits on p1 and takes its zero direction from p0 to
    // p1.
    const INT c = Rows() - 1 - (TwoSegmentMode() ? 1 : 0);
    const TmGeVector3d normal = PlaneNormal();
    const TmGeVector3d fallback = WorkPlane == 3 ? m_frameY : m_frameX;
    TmGeVector3d reference = fallback;
    compass.origin = CurrentPoint;
    if (c >= 2) {
        compass.origin = RowAt(c - 1).point;
        reference = (RowAt(c - 1).point - RowAt(c - 2).point).normal();
    }
    compass.normal = normal;
    // A last segment that runs along the plane's normal gives no direction in the plane, so a
    // frame axis that lies in it is used instead.
    compass.refDirection = reference.isEqualTo(normal) ? fallback : reference;
    gInvPipeCommand.BuildCompass(redraw);
}

void CUniCreatePipe3DDialog::OnCompassSettings() {
    if (ShowSettingsPage(m_hWnd, u"15002", 0) == IDOK && gInvPipeCommand.compass.enabled)
        gInvPipeCommand.BuildCompass(true);
}

void CUniCreatePipe3DDialog::RefreshPreview() {
    CManipulationTools& tools = Tools();
    TrmArray<TmGePoint3d> points;
    // The tentative rows are drawn and measured too, so the total length shown includes the
    // segment still being placed.
    for (INT i = 0; i < Rows(); ++i)
        points.Add(RowAt(i).point);
    INT shortSegment = -1;
    tools.m_TotalLength = gInvPipeCommand.DrawPath(points, tools.m_Rows, -1, tools.m_Dn, 0, shortSegment);
    TrmStringW label, text;
    LoadResString(label, IDS_FULL_LENGTH);
    text.Format(u" %s : %.3lf ", label.GetString(), tools.m_TotalLength);
    SetDlgItemText(IDC_PC_TOTAL, text);
    gInvPipeCommand.UpdateDisplay();
}

// ---------------------------------------------------------------------------------------------
// Messages

BOOL CUniCreatePipe3DDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_PC_POINT && code == EN_CHANGE) {
        OnPointNumberChanged();
        return TRUE;
    }
    if ((id == IDC_PC_LENGTH || id == IDC_PC_ANGLE) && code == EN_CHANGE) {
        // A polar entry replaces the coordinates.
        for (INT edit : {IDC_PC_X, IDC_PC_Y, IDC_PC_Z})
            SetDlgItemText(edit, u"0.0000");
        return TRUE;
    }
    switch (id) {
    case ID_P2D_BASE_PARAMETERS: OnScriptDialog(); return TRUE;
    case ID_P3D_EXPORT: OnTools(); return TRUE;
    case ID_PC_DELETE_LAST: OnDeleteLastSegment(); return TRUE;
    case ID_PC_EXTEND_AXIS: OnToolRequest(id, kInvPickCylinder); return TRUE;
    case ID_PC_AXIS_X:
    case ID_PC_AXIS_Y:
    case ID_PC_AXIS_Z: UpdateConstructionMode(); return TRUE;
    case ID_PC_PLANE_XY: OnPlane(1); return TRUE;
    case ID_PC_PLANE_XZ: OnPlane(2); return TRUE;
    case ID_PC_PLANE_YZ: OnPlane(3); return TRUE;
    case ID_PC_INSERT: OnInsertPoint(); return TRUE;
    case ID_PC_CONNECT: OnToolRequest(id, kInvPickFitting); return TRUE;
    case ID_P3D_CHANGE_UCS: OnToolRequest(id, kInvPickPlane); return TRUE;
    case ID_P3D_PREVIOUS: OnPointStep(-1); return TRUE;
    case ID_P3D_NEXT: OnPointStep(1); return TRUE;
    case ID_PC_SET_UCS: OnSetUcs(); return TRUE;
    case ID_PC_SHOW_UCS: OnShowUcs(); return TRUE;
    case ID_PC_DISTANCE_FACE: OnToolRequest(id, kInvPickDistanceFace); return TRUE;
    case ID_PC_COMPASS: UpdateCompass(true, true); return TRUE;
    case ID_PC_COMPASS_SETTINGS: OnCompassSettings(); return TRUE;
    case ID_P3D_HELP: gpTmContext->showHelp(u"TRM_HELP_PIPE3D_CREATE_DLG", m_hWnd); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CUniCreatePipe3DDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT tip = 0;
    if (AnswerTipText(message, lParam, tip))
        return tip;
    switch (message) {
    case WM_HELP:
        gpTmContext->showHelp(u"TRM_HELP_PIPE3D_CREATE_DLG", m_hWnd);
        break;
    case kMsgPathChanged:
        RefreshPreview();
        break;
    // wParam is passed on as the flag of ShowWorkFrame, so 0 asks for an immediate display update.
    case WM_USER + 102:
        ShowWorkFrame(static_cast<INT>(wParam));
        break;
    case WM_DESTROY:
        // WM_DESTROY reaches the dialog before its child windows are destroyed, so the tool bars
        // still exist while they are released.
        OnDestroyWindow();
        break;
    }
    return CPipe3DDialogBase::WindowProc(message, wParam, lParam);
}

BOOL CUniCreatePipe3DDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN)
        return CDialog::PreTranslateMessage(msg);
    switch (msg->wParam) {
    case VK_F2:
    case VK_F3:
    case VK_F4:
        // The host gets these keys and the dialog still handles them in the usual way.
        HandFunctionKeyToHost(*msg);
        return CDialog::PreTranslateMessage(msg);
    // Enter places a point and Esc gives up a pick. Left to the dialog manager they would press OK
    // and Cancel and close the dialog.
    case VK_RETURN:
        OnInsertPoint();
        return TRUE;
    case VK_ESCAPE:
        OnEscape();
        return TRUE;
    default:
        return CDialog::PreTranslateMessage(msg);
    }
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

// The tentative rows go and the path is written. A path that cannot be written keeps the
// dialog open with its rows as they were.
INT CUniCreatePipe3DDialog::PlacedRows() const {
    // The last row is tentative, and in a two-segment mode so is the one before it. Four rows
    // there are two placed points, while four rows in a one-axis mode are three. The result is not
    // below zero for an empty path.
    const INT placed = std::max<INT>(Rows() - 1, 0);
    return TwoSegmentMode() && placed > 1 ? placed - 1 : placed;
}

bool CUniCreatePipe3DDialog::Commit() {
    CManipulationTools& tools = Tools();
    // The steps below shorten the rows and change radii and attributes, so the whole array is
    // copied to be put back, together with its count, if the write fails.
    const TrmArray<PathSectionRow> kept = tools.m_Rows;
    const INT keptCount = PointCount;
    tools.m_Rows.SetSize(PlacedRows());
    PointCount = Rows();
    // Fewer than two points make no segment. The command is told that nothing was drawn, yet the
    // result is true so that the dialog closes.
    if (PointCount <= 1) {
        Abandon();
        return true;
    }
    SavePlacement();
    RowAt(0).radius = 0;
    RowAt(PointCount - 1).radius = 0;
    tools.m_Ends.endPoint = RowAt(PointCount - 1).point;
    // Points from the end back into the pipe, not out of it.
    tools.m_Ends.endDir = RowAt(PointCount - 2).point - RowAt(PointCount - 1).point;
    RowAt(1).attribute = 1;
    // In a path of three points this is the same row as the one above, and the value for the
    // joined end replaces the 1.
    if (EndConnected && PointCount > 2)
        RowAt(PointCount - 2).attribute = PointCount;
    tools.CalcPlaneNormal();
    if (tools.WritePath(kWriteRows, kFormM1) != S_OK) {
        tools.m_Rows = kept;
        PointCount = keptCount;
        ShowPathNotStored(tools);
        return false;
    }
    // Set before the waiting input is cancelled, so the flag is already there when the command
    // gets control back.
    gInvPipeCommand.finished = 1;
    if (gInvPipeCommand.monitor)
        gInvPipeCommand.monitor->cancelInput();
    tools.m_EditAction = 1;
    return true;
}

void CUniCreatePipe3DDialog::Abandon() {
    gInvPipeCommand.finished = 1;
    if (gInvPipeCommand.monitor)
        gInvPipeCommand.monitor->cancelInput();
    // 2 reports an abandoned path, where Commit leaves 1 for a written one.
    Tools().m_EditAction = 2;
}

void CUniCreatePipe3DDialog::OnOK() {
    if (Commit())
        CDialog::OnOK();
}

void CUniCreatePipe3DDialog::OnCancel() {
    Abandon();
    CDialog::OnCancel();
}

// A bending machine gets the points the pipe has: the point still being drawn is no corner of
// it, and would end the table with a straight of no length.
void CUniCreatePipe3DDialog::OnTools() {
    CManipulationTools& tools = Tools();
    // The path is made anew from the rows at every export. The end radii are zeroed in these
    // entries alone, so the rows being drawn keep theirs.
    tools.m_PathM1.RemoveAll();
    const INT placed = PlacedRows();
    if (placed < 2) {
        gpTmContext->showMessage(ResString(IDS_BMD_NO_STRAIGHT));
        return;
    }
    for (INT i = 0; i < placed; ++i) {
        const PathSectionRow& row = RowAt(i);
        TmPathPointM1 entry;
        entry.x = row.point.x, entry.y = row.point.y, entry.z = row.point.z;
        // The pipe's ends have no bend.
        entry.radius = i == 0 || i == placed - 1 ? 0.0 : row.radius;
        entry.attribute = row.attribute;
        tools.m_PathM1.Add(entry);
    }
    tools.ExportBendingDataSaid(m_hWnd);
}

void CUniCreatePipe3DDialog::OnScriptDialog() {
    CManipulationTools& tools = Tools();
    // The script may change the pipe's parameters, so they are loaded again before the preview,
    // which draws with m_Dn.
    tools.m_pObject->fireEvent(u"OnScriptDialog", nullptr);
    tools.InitCoordSystem();
    tools.LoadPipeParameters();
    tools.m_pObject->flags |= kPartChanged;
    RefreshPreview();
}

void CUniCreatePipe3DDialog::OnDestroyWindow() {
    // The command outlives the dialog, so a compass left on would stay in the view. It is switched
    // off and built once more to make it go.
    if (gInvPipeCommand.compass.enabled) {
        gInvPipeCommand.compass.enabled = 0;
        gInvPipeCommand.BuildCompass(true);
    }
    DestroyIcons(m_icons, 7);
    DestroyBars(m_bars, 7, m_images, 9);
    PointFrames.RemoveAll();
}
