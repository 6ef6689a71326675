// The 3D pipe modify dialog: its opening (the stored path, or the joining path of a new pipe
// linked at both ends), the UCS the rows are measured in, the preview, the tool bars and
// messages, the checks on OK with the store of the path, Cancel, the bending export and the
// script dialog. The segment choice and the alignment tools are in pipe3dalign.cpp.
#include "pipe3ddlg.h"

#include <algorithm>
#include <cmath>

#include "pipeacadcmd.h"
#include "pipedialogs.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "utb/dlgcenter.h"
#include "win/afxcmn.h"
#include "win/commctrl.h"
#include "win/controls.h"
#include "win/window.h"

namespace {

// Edits a pipe path kept in the command's shared tools, where m_Points holds the vertices in model
// coordinates and m_Rows holds them as offsets in the dialog's UCS. Init reads a stored path or
// builds a joining one, then fills the list and draws. Edits in the list arrive as kMsgPath
// messages, and RefreshPreview rebuilds the points from the rows before it draws. OK asks its
// warnings, stores the path and ends the host's input, while Cancel ends the input without
// storing.
constexpr UINT kSmallIconId = 101;
constexpr LPCWSTR kPlacementKey = u"Pipe3dModifyCreateDialog";
constexpr INT kNoBaseFlags = static_cast<INT>(0xFFFF0042);
constexpr double kUcsGlyphSize = 50.0;
const TmGeVector3d kNumberOffset(15, 15, 15);

TBBUTTON Button(INT image, INT command, BYTE style = TBSTYLE_BUTTON) {
    return DialogButton(image, command, style);
}

TBBUTTON Separator() {
    TBBUTTON button{};
    button.fsStyle = TBSTYLE_SEP;
    return button;
}

// `base` is the 1-based number of the row this one is measured from, 0 for none, and is kept in
// `attribute`. The point and the distance are left for UpdateRows.
PathSectionRow MakeRow(INT number, INT base, double radius, INT flags) {
    PathSectionRow row;
    row.number = number;
    row.attribute = base;
    row.radius = radius;
    row.flags = flags;
    return row;
}

}  // namespace

INT TrmMessageBox(HWND owner, LPCWSTR text, UINT style) {
    // MessageBoxW disables only its owner, so the host's main window is disabled by hand. It is
    // looked up once, so the same window is enabled again afterwards.
    HWND main = gpTmContext ? gpTmContext->getMainWindow() : nullptr;
    if (main)
        ::EnableWindow(main, FALSE);
    const INT result = ::MessageBoxW(owner, text, u"Tormeld", style);
    if (main)
        ::EnableWindow(main, TRUE);
    return result;
}

TmGePoint3d ProjectPointOnPlane(const TmGePlane& plane, const TmGePoint3d& point) {
    const TmGeVector3d n = plane.normal();
    // Dividing by the squared length lets the normal have any length but zero. With n = (0,0,2)
    // and plane point (0,0,3), d is -6; for the point (1,1,5), t = -(10 - 6) / 4 = -1 and the foot
    // is (1,1,3).
    const double d = -n.dotProduct(plane.pointOnPlane().asVector());
    const double t = -(n.dotProduct(point.asVector()) + d) / n.lengthSqrd();
    return point + n * t;
}

void MapWindowRectToClient(HWND parent, HWND child, RECT* rect) {
    ::GetWindowRect(child, rect);
    POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
    ::ScreenToClient(parent, &corners[0]);
    ::ScreenToClient(parent, &corners[1]);
    *rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

CPipe3DModifyDialog::CPipe3DModifyDialog(CWnd* parent, bool keepFrame)
    : CPipe3DDialogBase(IDD_PIPE3D_MODIFY, parent, kPlacementKey), KeepFrame(keepFrame) {}

// ---------------------------------------------------------------------------------------------
// Opening

BOOL CPipe3DModifyDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect window;
    GetWindowRect(&window);
    // The template's size is taken before RestorePlacement can change it. WM_GETMINMAXINFO uses it
    // as the smallest size, and its width also as the largest, so the user can stretch the dialog
    // only in height.
    m_minWidth = window.Width();
    m_minHeight = window.Height();
    CreateToolbars();
    MoveEnd = true;
    SetIcon(gpTmContext->getIcon(kSmallIconId), FALSE);
    RestorePlacement();
    m_pathList = new CPathListCtrl;
    m_pathList->SubclassDlgItem(IDC_P3D_LIST, this);
    m_pathList->InsertColumns();
    TrmStringW title;
    LoadResString(title, IDS_P3D_TITLE);
    SetWindowText(title);
    CurrentSegment = 2;
    // Setting the text of an edit sends EN_CHANGE, which OnCommand passes to
    // OnSegmentNumberChanged. The list and CurrentSegment therefore have to exist by now, while
    // Ready is still false.
    SetDlgItemText(IDC_P3D_SEGMENT, u"2");
    m_pathList->SetActiveRows(1, 2);
    SetDlgItemText(IDC_P3D_OFFSET, u"0.0");
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3D_OFFSET), FALSE);
    CreateTips();
    Ready = true;
    if (gpSmartDlgCenter)
        gpSmartDlgCenter->activateDialog(m_hWnd, IDD_PIPE3D_MODIFY);
    // Done last, so the bars lie over their placeholders wherever the steps above have left them.
    PlaceToolbars();
    return TRUE;
}

// The length picture and edit share one tip, the offset label and edit another; the tools are
// rectangles of the dialog, which relays its mouse messages to them.
void CPipe3DModifyDialog::CreateTips() {
    m_tips = new CToolTipCtrl;
    // Without a tip window the dialog still opens: m_tips goes back to null, which TipWindow,
    // RelayToTips and OnDestroyWindow test for.
    if (!m_tips->Create(this)) {
        delete m_tips;
        m_tips = nullptr;
        return;
    }
    const struct {
        UINT control, text;
    } tools[] = {{IDC_P3D_LENGTH_ICON, IDS_PIPE_LENGTH},
                 {IDC_P3D_LENGTH, IDS_PIPE_LENGTH},
                 {IDC_P3D_OFFSET_LABEL, IDS_ALIGN_OFFSET},
                 {IDC_P3D_OFFSET, IDS_ALIGN_OFFSET}};
    for (const auto& tool : tools) {
        RECT rect;
        MapWindowRectToClient(m_hWnd, ::GetDlgItem(m_hWnd, static_cast<INT>(tool.control)), &rect);
        m_tips->AddTool(this, tool.text, &rect, tool.control);
    }
    m_tips->Activate(TRUE);
}

HWND CPipe3DModifyDialog::TipWindow() const {
    return m_tips ? m_tips->m_hWnd : nullptr;
}

// A mouse message over the dialog or one of its controls, seen by the tips as the dialog's.
void CPipe3DModifyDialog::RelayToTips(const MSG& msg) {
    static const UINT relayed[] = {WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                   WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
    if (!m_tips || std::find(std::begin(relayed), std::end(relayed), msg.message) == std::end(relayed))
        return;
    if (msg.hwnd != m_hWnd && !::IsChild(m_hWnd, msg.hwnd))
        return;
    // Mouse coordinates are relative to the window that got the message, but the tip rectangles
    // are in the dialog's client area. A move at (5,3) in a control whose client area starts at
    // (100,40) is relayed as (105,43). The work is done on a copy, so the original message goes on
    // unchanged.
    MSG mine = msg;
    POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ::MapWindowPoints(msg.hwnd, m_hWnd, &at, 1);
    mine.hwnd = m_hWnd;
    mine.lParam = MAKELPARAM(at.x, at.y);
    m_tips->RelayEvent(&mine);
}

void CPipe3DModifyDialog::CreateToolbars() {
    const TBBUTTON modes[] = {Button(0, ID_P3D_ALIGN_PERPENDICULAR, TBSTYLE_CHECK),
                              Button(1, ID_P3D_ALIGN_PARALLEL, TBSTYLE_CHECK),
                              Button(2, ID_P3D_ALIGN_DISTANCE, TBSTYLE_CHECK), Button(3, ID_P3D_ALIGN_EDGE, TBSTYLE_CHECK),
                              Separator()};
    const TBBUTTON previous[] = {Button(0, ID_P3D_PREVIOUS)};
    const TBBUTTON next[] = {Button(0, ID_P3D_NEXT)};
    const TBBUTTON help[] = {Button(0, ID_P3D_HELP), Button(1, ID_P2D_BASE_PARAMETERS)};
    const TBBUTTON end[] = {Button(0, ID_P3D_MOVE_END, TBSTYLE_CHECK)};
    const TBBUTTON toolButtons[] = {Button(0, ID_P3D_CHANGE_UCS, TBSTYLE_CHECK), Button(1, ID_P3D_EXPORT)};
    // The order must match kBarMode to kBarTools, because the bars are later addressed by those
    // indices. The count of 5 for the mode bar includes its separator.
    const DialogBarSpec bars[] = {
        {modes, 5, IDC_P3D_MODEBAR, 20, 20, IDB_P3D_MODE}, {previous, 1, IDC_P3D_PREVBAR, 16, 15, IDB_P3D_PREV},
        {next, 1, IDC_P3D_NEXTBAR, 16, 15, IDB_P3D_NEXT},  {help, 2, IDC_P3D_HELPBAR, 16, 15, IDB_P3D_HELP},
        {end, 1, IDC_P3D_ENDBAR, 20, 20, IDB_P3D_END},     {toolButtons, 2, IDC_P3D_TOOLSBAR, 20, 20, IDB_P3D_TOOLS}};
    for (INT i = 0; i < 6; ++i)
        m_placeholders[i] = ::GetDlgItem(m_hWnd, bars[i].placeholder);
    CreateBars(bars, 6, m_bars, m_images);
    // The seventh image list has no bar and only supplies the picture beside the length.
    // ImageList_GetIcon makes an icon separate from the list, so OnDestroyWindow has to destroy
    // both.
    m_images[6] = LoadToolbarImages(IDB_P3D_LENGTH, 20, 16);
    m_lengthIcon = m_images[6] ? ImageList_GetIcon(m_images[6], 0, 0) : nullptr;
    SendDlgItemMessage(IDC_P3D_LENGTH_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_lengthIcon), 0);
}

void CPipe3DModifyDialog::PlaceToolbars() {
    for (INT i = 0; i < 6; ++i) {
        HWND placeholder = m_placeholders[i];
        if (!m_bars[i] || !placeholder)
            continue;
        // Only the position comes from the placeholder; the bar keeps its own size and its place
        // in the z-order.
        RECT rect;
        MapWindowRectToClient(m_hWnd, placeholder, &rect);
        ::SetWindowPos(m_bars[i], nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}

bool CPipe3DModifyDialog::Init(const PipeEnds& ends) {
    CManipulationTools& tools = Tools();
    if (tools.m_pObject->exData.GetSize() > 0) {
        tools.ReadPath();
        // VertexCount must be set before UpdateRows, which does nothing when it differs from the
        // number of points.
        VertexCount = tools.m_Rows.GetSize();
        // With KeepFrame the UCS is not reset to the start of the pipe, and the rows keep the
        // offsets they were read with.
        if (!KeepFrame) {
            InitUcs();
            UpdateRows();
        }
    } else {
        if (!BuildJoiningPath(ends))
            return false;
        VertexCount = tools.m_Rows.GetSize();
        InitUcs();
        UpdateRows();
    }
    // RefreshPreview takes the vertex positions from the list control, so both steps wait until
    // OnInitDialog has created it.
    if (m_pathList) {
        FillList();
        RefreshPreview();
    }
    return true;
}

// One straight, or two bends between the ends, as far from each end as the limits ask.
bool CPipe3DModifyDialog::BuildJoiningPath(const PipeEnds& ends) {
    CManipulationTools& tools = Tools();
    PipeEndPair pair;
    pair.startDir = ends.startDir;
    pair.endDir = ends.endDir;
    pair.startPoint = ends.startPoint;
    pair.endPoint = ends.endPoint;
    pair.startRadius = pair.endRadius = tools.m_MinBendRadius;
    INT kind = 0;
    if (!pair.BuildPath(tools.m_MinStraight, true, kind))
        return false;
    // The old rows and points are dropped only after a path has been found, so a failure leaves
    // them as they were.
    tools.m_Rows.RemoveAll();
    tools.m_Points.RemoveAll();
    const double r = tools.m_MinBendRadius;
    if (kind == 1) {
        tools.m_Points.Add(ends.startPoint);
        tools.m_Points.Add(ends.endPoint);
        tools.m_Rows.Add(MakeRow(1, 0, 0, kNoBaseFlags));
        tools.m_Rows.Add(MakeRow(2, 1, 0, kNoBaseFlags));
    } else if (kind == 3) {
        // Each inner point lies on the line of its own end. With the end point (500,300,0), endDir
        // (-1,0,0) and endLength 80, the third point is (420,300,0).
        tools.m_Points.Add(ends.startPoint);
        tools.m_Points.Add(ends.startPoint + ends.startDir * pair.startLength);
        tools.m_Points.Add(ends.endPoint + ends.endDir * pair.endLength);
        tools.m_Points.Add(ends.endPoint);
        tools.m_Rows.Add(MakeRow(1, 0, 0, kNoBaseFlags));
        tools.m_Rows.Add(MakeRow(2, 1, r, 0));
        // Row 3 is measured from row 4, the end point, so its distance is the length of the last
        // straight. Rows 2 and 4 are measured from the start.
        tools.m_Rows.Add(MakeRow(3, 4, r, 0));
        tools.m_Rows.Add(MakeRow(4, 1, 0, kNoBaseFlags));
    }
    return true;
}

void CPipe3DModifyDialog::FillList() {
    CManipulationTools& tools = Tools();
    m_pathList->SetRows(tools.m_Version, &tools.m_Rows, tools.m_Dn, tools.m_Wall);
}

// ---------------------------------------------------------------------------------------------
// UCS and rows

void CPipe3DModifyDialog::InitUcs() {
    const PipeEnds& ends = Tools().m_Ends;
    m_ucsOrigin = ends.startPoint;
    // The start direction fixes x alone. perpVector picks one of the many directions at right
    // angles to it, so the turn of y and z about the pipe does not come from the path. Taking z as
    // x cross y makes the system right-handed. Row offsets depend on these axes, so Init follows
    // this call with UpdateRows.
    m_ucsX = ends.startDir.normal();
    m_ucsY = m_ucsX.perpVector().normal();
    m_ucsZ = m_ucsX.crossProduct(m_ucsY).normal();
    ShowUcsGlyph();
}

// The frame to map from comes first and the frame to map to last, so the UCS origin goes to zero.
// With origin (10,0,0), x = (0,1,0) and y = (-1,0,0), the point (10,5,0) becomes (5,0,0). A copy
// is used because transformBy changes its object.
TmGePoint3d CPipe3DModifyDialog::ToUcs(const TmGePoint3d& p) const {
    TmGePoint3d q = p;
    return q.transformBy(TmGeMatrix3d::alignCoordSys(m_ucsOrigin, m_ucsX, m_ucsY, m_ucsZ, TmGePoint3d(),
                                                     TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                                     TmGeVector3d(0, 0, 1)));
}

// The inverse of ToUcs, made by swapping the two frames: in the same example (5,0,0) goes back to
// (10,5,0).
TmGePoint3d CPipe3DModifyDialog::FromUcs(const TmGePoint3d& p) const {
    TmGePoint3d q = p;
    return q.transformBy(TmGeMatrix3d::alignCoordSys(TmGePoint3d(), TmGeVector3d(1, 0, 0), TmGeVector3d(0, 1, 0),
                                                     TmGeVector3d(0, 0, 1), m_ucsOrigin, m_ucsX, m_ucsY, m_ucsZ));
}

// Derives the rows from the points; UpdatePoints goes the other way. Call it when the points or
// the axes are the ones to trust.
void CPipe3DModifyDialog::UpdateRows() {
    CManipulationTools& tools = Tools();
    if (VertexCount != tools.m_Points.GetSize())
        return;
    const TmGePoint3d* points = tools.m_Points.GetData();
    for (INT i = 0; i < tools.m_Rows.GetSize(); ++i) {
        PathSectionRow& row = tools.m_Rows.ElementAt(i);
        // The 1-based base number becomes an index, so 4 gives index 3. Base 0 falls back to the
        // first point, which gives row 1 a zero offset. A row at (420,300,0) in the UCS with its
        // base at (500,300,0) gets (-80,0,0) and distance 80.
        const INT base = row.attribute > 0 ? row.attribute - 1 : 0;
        const TmGeVector3d offset = ToUcs(points[i]) - ToUcs(points[base]);
        row.point = TmGePoint3d(offset.x, offset.y, offset.z);
        row.distance = offset.length();
    }
}

// Here the rows lead: all points are discarded and rebuilt from the absolute UCS positions the
// list reports. It needs m_pathList, and a change made only to m_Points is lost at the next
// preview.
void CPipe3DModifyDialog::UpdatePoints() {
    CManipulationTools& tools = Tools();
    tools.m_Points.RemoveAll();
    for (INT i = 0; i < tools.m_Rows.GetSize(); ++i)
        tools.m_Points.Add(FromUcs(m_pathList->AbsolutePoint(i)));
}

void CPipe3DModifyDialog::ShowUcsGlyph() {
    trmCmd4Inv_Pipe& command = gInvPipeCommand;
    trmGeomEntArray* arrows = command.Array(kArrAxisArrowsA);
    trmGeomEntArray* labels = command.Array(kArrAxisLabels);
    // The glyph needs three arrows and three labels, one for each axis; with fewer, nothing is
    // moved or shown.
    if (!arrows || !labels || arrows->GetSize() < 3 || labels->GetSize() < 3)
        return;
    const TmGeVector3d axes[3] = {m_ucsX, m_ucsY, m_ucsZ};
    for (INT i = 0; i < 3; ++i) {
        *arrows->ElementAt(i).AsArrow() = trmArrow(m_ucsOrigin, axes[i] * kUcsGlyphSize);
        // The label sits at 1.1 times the arrow's length, 55 units from the origin, just beyond
        // the tip at 50.
        if (trmText* text = labels->ElementAt(i).AsText())
            text->SetPosition(m_ucsOrigin + axes[i] * (kUcsGlyphSize * 1.1));
    }
    command.Item(kArrAxisArrowsA)->show(true);
    command.Item(kArrAxisLabels)->show(true);
    command.UpdateDisplay();
}

// ---------------------------------------------------------------------------------------------
// Preview

void CPipe3DModifyDialog::EnableSegmentChoice() {
    // A path of n points has n - 3 segments with a neighbour on both sides. Four points give one,
    // so there is nothing to choose; five give two.
    const bool choice = Tools().m_Rows.GetSize() > 4;
    ::SendMessageW(m_bars[kBarPrev], TB_ENABLEBUTTON, ID_P3D_PREVIOUS, choice);
    ::SendMessageW(m_bars[kBarNext], TB_ENABLEBUTTON, ID_P3D_NEXT, choice);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3D_SEGMENT), choice);
    // A path without an inner segment has nothing to align.
    const bool align = Tools().m_Rows.GetSize() >= 4;
    for (UINT command : {ID_P3D_ALIGN_PERPENDICULAR, ID_P3D_ALIGN_PARALLEL, ID_P3D_ALIGN_DISTANCE, ID_P3D_ALIGN_EDGE})
        ::SendMessageW(m_bars[kBarMode], TB_ENABLEBUTTON, command, align);
    // The single button of this bar carries one of two commands depending on MoveEnd, so it has to
    // be addressed by the one it has now.
    const UINT moved = MoveEnd ? ID_P3D_MOVE_END : ID_P3D_MOVE_START;
    ::SendMessageW(m_bars[kBarEnd], TB_ENABLEBUTTON, moved, align);
}

INT CPipe3DModifyDialog::RefreshPreview() {
    CManipulationTools& tools = Tools();
    trmCmd4Inv_Pipe& command = gInvPipeCommand;
    EnableSegmentChoice();
    VertexCount = tools.m_Rows.GetSize();
    if (VertexCount == 0)
        return -1;
    // DrawPath reports a short straight through ShortSegmentNumber, so the result of the last
    // drawing is cleared first. OkChecks relies on both values, which are therefore as fresh as
    // the last preview.
    ShortSegment = false;
    ShortSegmentNumber = -1;
    // List edits change the rows, so the points are brought up to date before they are drawn.
    UpdatePoints();
    tools.m_TotalLength = command.DrawPath(tools.m_Points, tools.m_Rows, CurrentSegment, tools.m_Dn,
                                           tools.m_MinStraight, ShortSegmentNumber);
    ShortSegment = ShortSegmentNumber >= 0;
    TrmStringW length;
    length.Format(u"%.4lf", tools.m_TotalLength);
    SetDlgItemText(IDC_P3D_LENGTH, length);
    ShowNodes();
    command.UpdateDisplay();
    return 0;
}

void CPipe3DModifyDialog::ShowNodes() {
    trmCmd4Inv_Pipe& command = gInvPipeCommand;
    trmGeomEntArray* nodes = command.Array(kArrNodePoints);
    trmGeomEntArray* labels = command.Array(kArrNodeLabels);
    if (!nodes || !labels)
        return;
    const TrmArray<TmGePoint3d>& points = Tools().m_Points;
    // The loop ends at the shortest of the three arrays, so points beyond the prepared nodes get
    // no marker.
    for (INT i = 0; i < points.GetSize() && i < nodes->GetSize() && i < labels->GetSize(); ++i) {
        const COLORREF colour = i == command.selectedNode ? kNodeHighlightColor : kNodeColor;
        trmGeomEnt& node = nodes->ElementAt(i);
        node.SetPoint(points.GetData()[i]);
        node.color = colour;
        node.SetProperty259(true);
        trmGeomEnt& label = labels->ElementAt(i);
        // The number is shifted by 15 along each axis so that it does not cover its node.
        if (trmText* text = label.AsText())
            text->SetPosition(points.GetData()[i] + kNumberOffset);
        label.color = colour;
        label.SetProperty259(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Messages

BOOL CPipe3DModifyDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // The edit sends other notifications under the same id, so the code is tested too; the others
    // fall through to CDialog.
    if (id == IDC_P3D_SEGMENT && HIWORD(wParam) == EN_CHANGE) {
        OnSegmentNumberChanged();
        return TRUE;
    }
    switch (id) {
    case ID_P3D_HELP: OnHelp(); return TRUE;
    case ID_P2D_BASE_PARAMETERS: OnScriptDialog(); return TRUE;
    case ID_P3D_ALIGN_PERPENDICULAR: OnAlignMode(kAlign3DPerpendicular, id); return TRUE;
    case ID_P3D_ALIGN_PARALLEL: OnAlignMode(kAlign3DParallel, id); return TRUE;
    case ID_P3D_ALIGN_DISTANCE: OnAlignMode(kAlign3DDistance, id); return TRUE;
    case ID_P3D_ALIGN_EDGE: OnAlignMode(kAlign3DEdge, id); return TRUE;
    case ID_P3D_PREVIOUS: OnSegmentStep(-1); return TRUE;
    case ID_P3D_NEXT: OnSegmentStep(1); return TRUE;
    case ID_P3D_MOVE_END:
    case ID_P3D_MOVE_START: ToggleMovedEnd(); return TRUE;
    case ID_P3D_CHANGE_UCS: OnChangeUcs(); return TRUE;
    case ID_P3D_EXPORT: OnTools(); return TRUE;
    default: return CDialog::OnCommand(wParam, lParam);
    }
}

LRESULT CPipe3DModifyDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT tip = 0;
    if (AnswerTipText(message, lParam, tip))
        return tip;
    switch (message) {
    case WM_SIZE:
        // WM_SIZE can arrive before the bars exist; PlaceToolbars skips the null entries.
        PlaceToolbars();
        break;
    case WM_GETMINMAXINFO:
        // The message can also come before OnInitDialog has measured the window. The sizes are
        // still zero then, and the system's limits stay.
        if (m_minWidth > 0 && m_minHeight > 0) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = POINT{m_minWidth, m_minHeight};
            info->ptMaxTrackSize.x = m_minWidth;
        }
        break;
    case WM_HELP:
        OnHelp();
        return TRUE;
    case kMsgPathChanged:
        RefreshPreview();
        return 0;
    case kMsgPathPointInserted:
        // wParam is the index of the new point and lParam points to its position in the UCS.
        // Converting it here keeps m_Points in model coordinates and in step with the rows.
        Tools().m_Points.InsertAt(static_cast<INT>(wParam), FromUcs(*reinterpret_cast<const TmGePoint3d*>(lParam)));
        return 1;
    case kMsgPathPointDeleted:
        if (static_cast<INT>(wParam) < Tools().m_Points.GetSize())
            Tools().m_Points.RemoveAt(static_cast<INT>(wParam));
        // The path is now shorter, so the chosen segment number has to be looked at again.
        OnSegmentNumberChanged();
        return 1;
    case WM_DESTROY:
        // WM_DESTROY reaches a window before its children are destroyed, so the list can still be
        // unsubclassed here.
        OnDestroyWindow();
        break;
    }
    return CPipe3DDialogBase::WindowProc(message, wParam, lParam);
}

BOOL CPipe3DModifyDialog::PreTranslateMessage(MSG* msg) {
    RelayToTips(*msg);
    if (msg->message != WM_KEYDOWN)
        return CDialog::PreTranslateMessage(msg);
    HandFunctionKeyToHost(*msg);
    HWND offset = ::GetDlgItem(m_hWnd, IDC_P3D_OFFSET);
    // Escape in the offset edit only leaves the edit. Passed on, it would act as Cancel for the
    // whole dialog.
    if (msg->hwnd == offset && msg->wParam == VK_ESCAPE) {
        SetFocus();
        return TRUE;
    }
    if (msg->hwnd == offset && msg->wParam == VK_RETURN) {
        WCHAR text[128] = {};
        ::GetWindowTextW(offset, text, 128);
        double value = 0;
        // Text that is no length, or a distance that cannot be applied, leaves the focus in the
        // edit for another try. Enter is consumed here as well, since passed on it would act as
        // OK.
        if (!TakeTypedLength(text, value) || ApplyDistance(value) != 0)
            return TRUE;
        // The focus leaves the edit before the edit is disabled below, as a disabled window that
        // keeps the focus would swallow the keyboard. The rest ends the pick: the face is
        // forgotten, the command is set free and the mode button is released.
        SetFocus();
        trmCmd4Inv_Pipe& command = gInvPipeCommand;
        command.distanceFacePicked = 0;
        command.Request(kInvFree, false);
        ::EnableWindow(offset, FALSE);
        UncheckAlignMode();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

void CPipe3DModifyDialog::OnHelp() {
    gpTmContext->showHelp(u"TRM_HELP_PIPE3D_MODIFY_DLG", m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// OK and Cancel

// A warning the user may stop at: true when the dialog stays (Yes).
bool CPipe3DModifyDialog::Warn(UINT textId, INT number) {
    TrmStringW pattern, text;
    LoadResString(pattern, textId);
    text.Format(pattern, number);
    return TrmMessageBox(m_hWnd, text, MB_ICONWARNING | MB_YESNO) == IDYES;
}

bool CPipe3DModifyDialog::OkChecks() {
    CManipulationTools& tools = Tools();
    const PathSectionRow* rows = tools.m_Rows.GetData();
    INT zero = -1, small = -1;
    // The first and last vertices have no bend, so with four vertices only indices 1 and 2 are
    // tested. Only the first zero radius and the first small one are kept, which limits this to
    // one question of each kind.
    for (INT i = 1; i + 1 < VertexCount && i < tools.m_Rows.GetSize(); ++i) {
        const double r = rows[i].radius;
        if (zero < 0 && IsEqualTol(r, 0.0, 1e-4))
            zero = rows[i].number;
        // With RminToDn 1.5 and m_Dn 100 the limit is 150: a radius of 120 is reported, while 150
        // passes.
        if (small < 0 && r > 1e-4 && r < gPipeOptions.RminToDn * tools.m_Dn)
            small = rows[i].number;
    }
    if ((zero >= 0 && Warn(IDS_RADIUS_BELOW_LIMIT, zero)) || (small >= 0 && Warn(IDS_RADIUS_BELOW_LIMIT, small)))
        return false;
    const TmGePoint3d* p = tools.m_Points.GetData();
    const double limit = gPipeOptions.minFilletAngle;
    for (INT i = 0; i + 2 < tools.m_Points.GetSize(); ++i) {
        // Both legs are taken from the middle point, so a straight run gives pi and a path folding
        // back on itself gives 0. With a limit of 0.1, an angle of 3.1 is above 3.0416 and is
        // reported, while a right angle of 1.571 passes.
        const double angle = (p[i] - p[i + 1]).angleTo(p[i + 2] - p[i + 1]);
        if (angle < limit || angle > 3.14159265358979323846 - limit) {
            // The middle point has index i + 1, so its number as the user counts is i + 2.
            if (Warn(IDS_FILLET_ANGLE_BELOW_LIMIT, i + 2))
                return false;
            // Once the user has chosen to go on, further angles are not asked about.
            break;
        }
    }
    return !(ShortSegment && Warn(IDS_STRAIGHT_BELOW_LIMIT, ShortSegmentNumber));
}

INT CPipe3DModifyDialog::StorePath() {
    CManipulationTools& tools = Tools();
    const INT n = tools.m_Points.GetSize();
    // Each point needs its row, and the end direction below needs two points.
    if (tools.m_Rows.GetSize() != n || n < 2)
        return -1;
    tools.m_Ends.endPoint = tools.m_Points.GetData()[n - 1];
    // The direction points from the end back into the pipe, as BuildJoiningPath expects. With the
    // last points (420,300,0) and (500,300,0) it is (-1,0,0).
    tools.m_Ends.endDir = (tools.m_Points.GetData()[n - 2] - tools.m_Points.GetData()[n - 1]).normal();
    tools.CalcPlaneNormal();
    return tools.WritePath(kWritePoints, kFormM1) == S_OK ? 0 : -1;
}

// The path is stored before the edit counts as accepted: a path that cannot be stored keeps
// the dialog open with a message, so the caller never reports an edit that was not written.
bool CPipe3DModifyDialog::Commit() {
    SavePlacement();
    if (StorePath() != 0) {
        ShowPathNotStored(Tools());
        return false;
    }
    // Marks the command as finished and cancels the host's pending input, so that its loop can
    // end. m_EditAction then tells the outcome: 1 for accepted here, 2 in Abandon.
    gInvPipeCommand.finished = 1;
    if (gInvPipeCommand.monitor)
        gInvPipeCommand.monitor->cancelInput();
    Tools().m_EditAction = 1;
    return true;
}

// Ends the command as Commit does, but writes nothing and does not save the placement. The edited
// rows and points stay in the tools; they are not put back here.
void CPipe3DModifyDialog::Abandon() {
    gInvPipeCommand.finished = 1;
    if (gInvPipeCommand.monitor)
        gInvPipeCommand.monitor->cancelInput();
    Tools().m_EditAction = 2;
}

void CPipe3DModifyDialog::OnOK() {
    // The warnings come before the store, so a path the user wants to correct is not written.
    if (OkChecks() && Commit())
        CDialog::OnOK();
}

void CPipe3DModifyDialog::OnCancel() {
    Abandon();
    CDialog::OnCancel();
}

// ---------------------------------------------------------------------------------------------
// Tools, script dialog, destruction

void CPipe3DModifyDialog::OnTools() {
    CManipulationTools& tools = Tools();
    // The export list is rebuilt from the current points and rows, so edits that have not been
    // stored are exported too. The coordinates are the absolute ones, not the offsets of the rows.
    tools.m_PathM1.RemoveAll();
    for (INT i = 0; i < tools.m_Rows.GetSize() && i < tools.m_Points.GetSize(); ++i) {
        const TmGePoint3d& p = tools.m_Points.GetData()[i];
        TmPathPointM1 entry;
        entry.x = p.x, entry.y = p.y, entry.z = p.z;
        entry.radius = tools.m_Rows.GetData()[i].radius;
        entry.attribute = tools.m_Rows.GetData()[i].attribute;
        tools.m_PathM1.Add(entry);
    }
    tools.ExportBendingDataSaid(m_hWnd);
}

void CPipe3DModifyDialog::OnScriptDialog() {
    CManipulationTools& tools = Tools();
    tools.m_pObject->fireEvent(u"OnScriptDialog", nullptr);
    // The script may have changed the pipe, so its coordinate system and parameters are read again
    // before the list and the preview use the diameter and wall.
    tools.InitCoordSystem();
    tools.LoadPipeParameters();
    tools.m_pObject->flags |= kPartChanged;
    FillList();
    RefreshPreview();
}

void CPipe3DModifyDialog::OnDestroyWindow() {
    if (m_tips) {
        m_tips->DestroyWindow();
        delete m_tips;
        m_tips = nullptr;
    }
    if (m_pathList) {
        m_pathList->Clear();
        // The control outlives this object for a moment, so it is detached first; otherwise its
        // messages would go to a deleted object.
        m_pathList->UnsubclassWindow();
        delete m_pathList;
        m_pathList = nullptr;
    }
    DestroyIcons(&m_lengthIcon, 1);
    // Six bars but seven image lists, the last being the one for the length picture.
    DestroyBars(m_bars, 6, m_images, 7);
}
