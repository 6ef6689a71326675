// The 3D modify dialog's alignment tools: the current segment, the UCS change, the four
// alignment modes with the end they move, the alignment to a picked face or edge, the distance
// tracked from the cursor and the typed distance. Points A, B, C, D are the points k - 1 .. k + 2
// of the current segment k (B and C its ends); the tools need all four, so a path of fewer
// than four points is never aligned.
#include <cmath>
#include <cstdio>

#include "pipe3ddlg.h"
#include "pipeacadcmd.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "win/commctrl.h"
#include "win/text.h"

namespace {

// Realigns one inner segment of a 3D pipe path to picked geometry. A mode button sets AlignMode
// and puts the shared gInvPipeCommand into a picking state; AlignToPick then takes the picked
// plane or edge, works out one moved point, checks the bends and end directions, and only then
// changes m_Points. In distance mode the face stays in AlignPlane, and OnTrack and ApplyDistance
// shift the whole segment through MoveSegmentToPlane. A move that fails a check leaves the points
// as they were.
constexpr double kPi = 3.14159265358979323846;

TmGeVector3d Unit(const TmGeVector3d& v) {
    return v.isZeroLength() ? v : v.normal();
}

// Opposite directions do not count as equal, which is how the callers notice that a leg has
// flipped over.
bool DirectionsEqual(const TmGeVector3d& u, const TmGeVector3d& v) {
    return u.angleTo(v) <= 1e-4;
}

// The line is endless, so the hit may lie outside p and q. With p = (0, 0, 0), q = (10, 0, 0) and
// the plane x = 25, the factor is 25 / 10 = 2.5 and the result is (25, 0, 0). A line parallel to
// the plane gives false.
bool LineMeetsPlane(const TmGePoint3d& p, const TmGePoint3d& q, const TmGePlane& plane, TmGePoint3d& out) {
    const TmGeVector3d n = plane.normal(), d = q - p;
    const double denominator = n.dotProduct(d);
    if (d.isZeroLength() || std::fabs(denominator) < 1e-8)
        return false;
    out = p + d * (n.dotProduct(plane.pointOnPlane() - p) / denominator);
    return true;
}

// The tangent point of the bend at `corner` on the leg towards `towards`; the corner itself
// when there is no bend.
TmGePoint3d TangentOn(const TmGePoint3d& other, const TmGePoint3d& corner, const TmGePoint3d& towards, double radius) {
    TmGePoint3d out = corner;
    if (radius > 1e-4)
        MakeFilletArc(other, corner, towards, radius, 2, out);
    return out;
}

bool BendFits(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius, double offset) {
    double length = 0;
    // Without a bend only the legs count: an offset of 50 with legs of 60 and 40 gives false.
    if (radius <= 1e-4)
        return p0.distanceTo(p1) >= offset && p2.distanceTo(p1) >= offset;
    return FilletTangentLength(p0, p1, p2, radius, offset, length);
}

// The signed angle from u to v about `axis`, in (-pi, pi].
double SignedAngle(const TmGeVector3d& u, const TmGeVector3d& v, const TmGeVector3d& axis) {
    const double angle = u.angleTo(v);
    // With u along x and v along y the result is +pi/2 about z and -pi/2 about -z. A zero axis
    // gives the plain angle.
    return axis.dotProduct(u.crossProduct(v)) < 0 ? -angle : angle;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Segment choice and buttons

void CPipe3DModifyDialog::OnSegmentStep(INT step) {
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_P3D_SEGMENT, text, 32);
    int number = 0;
    // Text that is not a number stops the step, as there is nothing to count from. Otherwise only
    // the edit is rewritten, and OnSegmentNumberChanged reads the segment from it.
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &number) != 1)
        return;
    TrmStringW value;
    value.Format(u"%d", number + step);
    SetDlgItemText(IDC_P3D_SEGMENT, value);
}

// Past the last inner segment the choice wraps to the first, below the first to the last.
void CPipe3DModifyDialog::OnSegmentNumberChanged() {
    if (!Ready || !m_pathList)
        return;
    WCHAR text[32] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_P3D_SEGMENT, text, 32);
    int v = 0;
    if (std::sscanf(trm::ToUtf8(text).c_str(), "%d", &v) != 1)
        return;
    // Valid numbers run from 2 to n - 2, because a segment needs a point before and after its own
    // two. With n = 6, typing 5 gives 2 and typing 1 gives 4.
    const INT n = Tools().m_Rows.GetSize();
    const int typed = v;
    if (v > n - 2)
        v = 2;
    else if (v < 2)
        v = n - 2;
    CurrentSegment = v;
    if (v != typed) {
        TrmStringW value;
        value.Format(u"%d", v);
        SetDlgItemText(IDC_P3D_SEGMENT, value);
    }
    // Points are numbered from 1 and rows from 0, so the segment's ends B and C are rows v - 1 and
    // v.
    m_pathList->SetActiveRows(v - 1, v);
    for (INT i = 0; i < n; ++i)
        m_pathList->RewriteRow(i);
    m_pathList->UpdateWindow();
    RefreshPreview();
}

bool CPipe3DModifyDialog::IsPressed(HWND bar, UINT command) const {
    return ::SendMessageW(bar, TB_ISBUTTONCHECKED, command, 0) != 0;
}

void CPipe3DModifyDialog::Press(HWND bar, UINT command, bool pressed) const {
    ::SendMessageW(bar, TB_CHECKBUTTON, command, pressed ? TRUE : FALSE);
}

void CPipe3DModifyDialog::EndListEdit() {
    if (!m_pathList)
        return;
    m_pathList->EndEdit();
    m_pathList->SetFocus();
}

void CPipe3DModifyDialog::OnAlignMode(INT mode, UINT command) {
    static const UINT kModes[4] = {ID_P3D_ALIGN_PERPENDICULAR, ID_P3D_ALIGN_PARALLEL, ID_P3D_ALIGN_DISTANCE,
                                   ID_P3D_ALIGN_EDGE};
    // A cell still being edited is closed before the mode changes.
    EndListEdit();
    AlignMode = mode;
    trmCmd4Inv_Pipe& cmd = gInvPipeCommand;
    // The button's checked state tells whether the mode was switched on or off. Switching on
    // forgets an earlier distance face and releases the other modes and the UCS button, so that
    // only one tool waits for a pick; switching off returns the command to its free state.
    if (IsPressed(m_bars[kBarMode], command)) {
        cmd.state = mode == kAlign3DEdge ? kInvPickAlignEdge : kInvPickAlignFace;
        cmd.toolActive = 1;
        cmd.distanceFacePicked = 0;
        for (UINT other : kModes) {
            if (other != command)
                Press(m_bars[kBarMode], other, false);
        }
        Press(m_bars[kBarTools], ID_P3D_CHANGE_UCS, false);
    } else {
        cmd.state = kInvFree;
        cmd.toolActive = 0;
    }
    // Woken last, when the new state is complete.
    cmd.Wake();
}

void CPipe3DModifyDialog::OnChangeUcs() {
    EndListEdit();
    const bool pressed = IsPressed(m_bars[kBarTools], ID_P3D_CHANGE_UCS);
    if (pressed)
        UncheckAlignMode();
    gInvPipeCommand.Request(pressed ? kInvPickPlane : kInvFree, pressed);
}

void CPipe3DModifyDialog::UncheckAlignMode() {
    // The table is indexed by AlignMode, so its order must match the values of the mode constants.
    // Only the button is released; the command's state is left to the caller.
    static const UINT kModes[4] = {ID_P3D_ALIGN_PERPENDICULAR, ID_P3D_ALIGN_PARALLEL, ID_P3D_ALIGN_DISTANCE,
                                   ID_P3D_ALIGN_EDGE};
    if (AlignMode >= 0 && AlignMode < 4)
        Press(m_bars[kBarMode], kModes[AlignMode], false);
}

void CPipe3DModifyDialog::ToggleMovedEnd() {
    // One button serves both commands and is looked up by the id it has now, so the old id is
    // saved before MoveEnd flips. Going from end to start gives it the id ID_P3D_MOVE_START, image
    // 1 and the checked state.
    const UINT old = MoveEnd ? ID_P3D_MOVE_END : ID_P3D_MOVE_START;
    MoveEnd = !MoveEnd;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_COMMAND | TBIF_IMAGE | TBIF_STATE;
    info.idCommand = MoveEnd ? ID_P3D_MOVE_END : ID_P3D_MOVE_START;
    info.iImage = MoveEnd ? 0 : 1;
    info.fsState = static_cast<BYTE>(TBSTATE_ENABLED | (MoveEnd ? 0 : TBSTATE_CHECKED));
    ::SendMessageW(m_bars[kBarEnd], TB_SETBUTTONINFOW, old, reinterpret_cast<LPARAM>(&info));
}

INT CPipe3DModifyDialog::SetUcs(const TmGeVector3d& x, const TmGeVector3d& n) {
    Press(m_bars[kBarTools], ID_P3D_CHANGE_UCS, false);
    // The x axis must be square to the normal within 1e-4 rad. Otherwise the old axes stay and -1
    // is returned, though the UCS button has already been released.
    if (std::fabs(x.angleTo(n) - kPi / 2) > 1e-4) {
        TrmStringW text;
        LoadResString(text, IDS_SELECTED_LINE_OUT_OF_PLANE);
        gpTmContext->showMessage(text);
        return -1;
    }
    m_ucsX = x.normal();
    m_ucsZ = n.normal();
    // A quarter turn about z completes a right-handed system: x = (1, 0, 0) and n = (0, 0, 1) give
    // y = (0, 1, 0).
    m_ucsY = TmGeVector3d(m_ucsX).rotateBy(kPi / 2, m_ucsZ).normal();
    ShowUcsGlyph();
    UpdateRows();
    if (m_pathList)
        FillList();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Alignment

// A, B, C, D and their radii; false when the current segment has no neighbour on a side.
bool CPipe3DModifyDialog::SegmentPoints(TmGePoint3d* abcd, double* radii) const {
    const CManipulationTools& tools = Tools();
    const INT k = CurrentSegment, n = tools.m_Points.GetSize();
    // The bounds keep the indices k - 2 to k + 1 inside the arrays: with n = 6 and k = 4 they are
    // 2 to 5. Points and rows must also match in number, since both are read by the same index.
    if (!CanAlign() || n != tools.m_Rows.GetSize() || k < 2 || k + 2 > n)
        return false;
    for (INT i = 0; i < 4; ++i) {
        abcd[i] = tools.m_Points.GetData()[k - 2 + i];
        radii[i] = tools.m_Rows.GetData()[k - 2 + i].radius;
    }
    return true;
}

// The neighbours' own bends keep their room: A and D are taken to where those bends end, one
// minimum straight further on.
void CPipe3DModifyDialog::AdjustNeighbours(TmGePoint3d* abcd, const double* radii) const {
    const CManipulationTools& tools = Tools();
    const INT k = CurrentSegment, n = VertexCount;
    const TmGePoint3d* p = tools.m_Points.GetData();
    const TmGePoint3d a = abcd[0], d = abcd[3];
    // For k = 2, A is the pipe's start and has no bend to respect; the same holds for D at the
    // other end. With A at 0, B at 1000 on a line, the bend at A ending at 100 and a minimum
    // straight of 50, A moves to 150.
    if (k > 2)
        abcd[0] = TangentOn(p[k - 3], a, abcd[1], radii[0]) + Unit(abcd[1] - a) * tools.m_MinStraight;
    if (n - k > 2)
        abcd[3] = TangentOn(p[k + 2], d, abcd[2], radii[3]) + Unit(abcd[2] - d) * tools.m_MinStraight;
}

bool CPipe3DModifyDialog::MovedPoint(const TmGePoint3d* abcd, const TmGeVector3d& n, const TmGeVector3d& vector,
                                     TmGePoint3d& p) {
    const TmGePoint3d &a = abcd[0], &b = abcd[1], &c = abcd[2], &d = abcd[3];
    // Exactly one point moves: C when MoveEnd is set, otherwise B. The new point is where the
    // neighbouring leg's line crosses a line through the fixed point along the face normal, so the
    // neighbour keeps its line.
    if (AlignMode == kAlign3DPerpendicular) {
        const bool found = MoveEnd ? IntersectLines(d, c, b, b + n, p, kIntersectLines)
                                   : IntersectLines(a, b, c, c + n, p, kIntersectLines);
        if (!found) {
            TrmStringW text;
            LoadResString(text, IDS_NOT_PERPENDICULAR_FACE);
            gpTmContext->showMessage(text);
        }
        return found;
    }
    if (AlignMode == kAlign3DEdge) {
        const TmGeVector3d along = Unit(c - b);
        // An edge has no sense of direction, so the one closer to the present segment is used, and
        // the length is kept. B = (0, 0, 0), C = (100, 10, 0) and vector (-1, 0, 0) give e = (1,
        // 0, 0) and move C to about (100.499, 0, 0).
        const TmGeVector3d e = vector.angleTo(along) < (-vector).angleTo(along) ? vector.normal() : (-vector).normal();
        p = MoveEnd ? b + e * b.distanceTo(c) : c - e * b.distanceTo(c);
        return true;
    }
    // The moved point slides along its neighbouring leg into the plane through the fixed point,
    // which makes the segment parallel to the face.
    return MoveEnd ? LineMeetsPlane(d, c, TmGePlane(b, n), p) : LineMeetsPlane(a, b, TmGePlane(c, n), p);
}

bool CPipe3DModifyDialog::BendsFit(const TmGePoint3d* abcd, const double* radii, const TmGePoint3d& p) const {
    const double lmin = Tools().m_MinStraight;
    const TmGePoint3d &a = abcd[0], &b = abcd[1], &c = abcd[2], &d = abcd[3];
    if (MoveEnd) {
        if (!BendFits(a, b, p, radii[1], lmin) || !BendFits(b, p, d, radii[2], lmin))
            return false;
        // Both bends may fit alone and still leave too little between them: a segment of 300 with
        // tangent lengths of 130 each keeps 40, which fails a minimum of 50.
        return TangentOn(a, b, p, radii[1]).distanceTo(TangentOn(d, p, b, radii[2])) >= lmin;
    }
    if (!BendFits(d, c, p, radii[2], lmin) || !BendFits(c, p, a, radii[1], lmin))
        return false;
    return TangentOn(a, p, c, radii[1]).distanceTo(TangentOn(d, c, p, radii[2])) >= lmin;
}

// The pipe's ends keep their directions.
bool CPipe3DModifyDialog::EndDirectionsKept(const TmGePoint3d& p) const {
    const TmGePoint3d* points = Tools().m_Points.GetData();
    const INT k = CurrentSegment, n = VertexCount;
    // Only the first inner segment's start and the last one's end touch an outer leg of the pipe;
    // moving another point cannot turn the pipe's ends.
    if (k == 2 && !MoveEnd)
        return CPathListCtrl::VectorsEqual(Unit(p - points[0]), Unit(points[1] - points[0]), 1e-4);
    if (k == n - 2 && MoveEnd)
        return CPathListCtrl::VectorsEqual(Unit(p - points[n - 1]), Unit(points[n - 2] - points[n - 1]), 1e-4);
    return true;
}

// Point `row` (from 0) is moved; every row keeps the place of its own point, so rows measured
// from the moved point are taken again against it.
void CPipe3DModifyDialog::SetRowPoint(INT row, const TmGePoint3d& p) {
    // Only the point changes here, so callers follow up with UpdateRows and FillList.
    Tools().m_Points.ElementAt(row) = p;
}

void CPipe3DModifyDialog::AlignToPick(const TmGePlane& plane, const TmGeVector3d& vector) {
    TmGePoint3d abcd[4];
    double radii[4];
    if (!SegmentPoints(abcd, radii)) {
        UncheckAlignMode();
        return;
    }
    TmGeVector3d n;
    // An edge gives a direction and no plane, so AlignPlane keeps its former value in that mode.
    if (AlignMode != kAlign3DEdge) {
        AdjustNeighbours(abcd, radii);
        n = plane.normal();
        AlignPlane = plane;
    }
    TmGePoint3d p;
    if (!MovedPoint(abcd, n, vector, p) || !BendsFit(abcd, radii, p) || !EndDirectionsKept(p)) {
        UncheckAlignMode();
        return;
    }
    SetRowPoint(MoveEnd ? CurrentSegment : CurrentSegment - 1, p);
    UpdateRows();
    FillList();
    RefreshPreview();
    // The other modes are finished after one pick. Distance mode keeps its button down and opens
    // the offset field, so that the distance can then be tracked or typed.
    if (AlignMode != kAlign3DDistance) {
        UncheckAlignMode();
        return;
    }
    trmCmd4Inv_Pipe& cmd = gInvPipeCommand;
    cmd.distanceFacePicked = 1;
    cmd.Request(kInvFree, false);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_P3D_OFFSET), TRUE);
}

// The current segment moved parallel into `target`, its ends sliding along their neighbours.
bool CPipe3DModifyDialog::MoveSegmentToPlane(const TmGePlane& target, bool adjustFirst, TmGePoint3d& bOut) {
    TmGePoint3d abcd[4];
    double radii[4];
    if (!SegmentPoints(abcd, radii))
        return false;
    const TmGePoint3d b = abcd[1], c = abcd[2];
    const TmGeVector3d u1 = Unit(b - abcd[0]), u2 = Unit(c - abcd[3]);
    TmGePoint3d b2, c2;
    // The ends slide along the lines of the neighbouring legs. AdjustNeighbours moves A and D
    // along those same lines, so it does not matter that it runs later.
    if (!LineMeetsPlane(abcd[0], b, target, b2) || !LineMeetsPlane(abcd[3], c, target, c2))
        return false;
    // The order decides how strict the direction test is. With A at 0, moved to 150 by the
    // adjustment, and B landing at 100, the test fails if A is adjusted first, as the leg then
    // points backwards, but passes if A is adjusted afterwards.
    if (adjustFirst)
        AdjustNeighbours(abcd, radii);
    if (!DirectionsEqual(Unit(b2 - abcd[0]), u1) || !DirectionsEqual(Unit(c2 - abcd[3]), u2))
        return false;
    if (!adjustFirst)
        AdjustNeighbours(abcd, radii);
    const double lmin = Tools().m_MinStraight;
    if (!BendFits(abcd[0], b2, c2, radii[1], lmin) || !BendFits(b2, c2, abcd[3], radii[2], lmin))
        return false;
    // The sign shows to which side the segment leaves the leg A-B. A turn of +60 degrees that
    // becomes -30 gives a negative product and is refused.
    const TmGeVector3d axis = u1.crossProduct(Unit(c - b));
    if (SignedAngle(u1, Unit(c - b), axis) * SignedAngle(u1, Unit(c2 - b2), axis) < 0)
        return false;
    const TmGePoint3d t1 = TangentOn(abcd[0], b2, c2, radii[1]), t2 = TangentOn(abcd[3], c2, b2, radii[2]);
    // If the two bends overlapped, the straight between their tangent points would run backwards,
    // and its length alone would not show that.
    if (!DirectionsEqual(Unit(t2 - t1), Unit(c2 - b2)) || t1.distanceTo(t2) < lmin)
        return false;
    // Despite its name, this returns the adjusted A, which OnTrack uses to tell the sides of the
    // face apart.
    bOut = abcd[0];
    SetRowPoint(CurrentSegment - 1, b2);
    SetRowPoint(CurrentSegment, c2);
    UpdateRows();
    FillList();
    RefreshPreview();
    return true;
}

void CPipe3DModifyDialog::OnTrack(const TmGePoint3d& point, const TmGeVector3d& view) {
    TmGePoint3d abcd[4];
    double radii[4];
    if (AlignMode != kAlign3DDistance || !SegmentPoints(abcd, radii))
        return;
    const TmGePoint3d origin = MoveEnd ? abcd[1] : abcd[2];
    const TmGeVector3d along = MoveEnd ? Unit(abcd[1] - abcd[0]) : Unit(abcd[2] - abcd[3]);
    TmGePoint3d foot;
    if (!ProjectPointOnRay(origin, along, point, foot))
        return;
    const TmGePlane viewPlane(point, view);
    // The leg is looked at as it appears in the view. A plane through the cursor, square to that
    // direction, cuts the leg's line at the point level with the cursor. A leg seen end-on has no
    // such direction and is skipped.
    const TmGeVector3d screen = ProjectPointOnPlane(viewPlane, foot) - ProjectPointOnPlane(viewPlane, origin);
    TmGePoint3d mapped;
    if (screen.isZeroLength() || !LineMeetsPlane(origin, foot, TmGePlane(point, screen.normal()), mapped))
        return;
    TmGePoint3d a;
    if (!MoveSegmentToPlane(TmGePlane(mapped, AlignPlane.normal()), false, a))
        return;
    // Read again, because MoveSegmentToPlane has just changed this point. With A 500 on one side
    // of the face and B now 120 on the other, the field shows -120.0000.
    const TmGePoint3d b2 = Tools().m_Points.GetData()[CurrentSegment - 1];
    double distance = AlignPlane.distanceTo(b2);
    // Across the face the distance is negative.
    if (AlignPlane.signedDistanceTo(a) * AlignPlane.signedDistanceTo(b2) < 0)
        distance = -distance;
    TrmStringW text;
    text.Format(u"%.4lf", distance);
    SetDlgItemText(IDC_P3D_OFFSET, text);
    ::UpdateWindow(::GetDlgItem(m_hWnd, IDC_P3D_OFFSET));
}

// A positive distance keeps the segment on the side of point k - 1.
INT CPipe3DModifyDialog::ApplyDistance(double x) {
    TmGePoint3d abcd[4];
    double radii[4];
    if (!SegmentPoints(abcd, radii))
        return -1;
    const TmGeVector3d n = AlignPlane.normal().normal();
    const double l0 = AlignPlane.distanceTo(abcd[0]);
    const TmGePoint3d o = AlignPlane.pointOnPlane();
    // A trial step along the normal finds A's side. For a face at z = 0 with normal +z and A at z
    // = -500, the step raises the distance to 501, so x = 120 puts the plane at z = -120 and x =
    // -120 puts it at z = 120.
    const bool farther = TmGePlane(o + n, n).distanceTo(abcd[0]) > l0;
    const TmGePoint3d through = farther ? o - n * x : o + n * x;
    TmGePoint3d a;
    return MoveSegmentToPlane(TmGePlane(through, n), true, a) ? 0 : -1;
}
