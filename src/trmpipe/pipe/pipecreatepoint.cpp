// The create dialog's point entry: the tentative point that follows the cursor in the
// construction mode (snapped to the compass in the free mode), the corner of the two-segment
// modes, the commit of a tracked or a typed point with its checks (minimum straight, minimum
// bend radius, corner angle, the point limit of layout 2), and the distance to a picked face.
#include <cmath>
#include <string_view>

#include "pipe3ddlg.h"
#include "pipeacadcmd.h"
#include "pipecreatedlg.h"
#include "pipeinvcmd.h"
#include "pipestartup.h"
#include "resource.h"
#include "route/pipeoptions.h"
#include "route/routeobj.h"
#include "route/typedvalues.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"
#include "win/commctrl.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr INT kLayout2PointLimit = 21;

// A zero vector comes back unchanged instead of being normalised, so the result is not always of
// length 1.
TmGeVector3d Unit(const TmGeVector3d& v) {
    return v.isZeroLength() ? v : v.normal();
}

// The factor applied to `d` may be negative, so a plane behind `p` is met too, and `d` need not be
// a unit vector. From z = 5 along (0, 0, -2) to the plane z = 1 the factor is -4 / -2 = 2. A line
// nearly parallel to the plane is refused and leaves `out` untouched.
bool LineMeetsPlane(const TmGePoint3d& p, const TmGeVector3d& d, const TmGePlane& plane, TmGePoint3d& out) {
    const TmGeVector3d n = plane.normal();
    const double denominator = n.dotProduct(d);
    if (d.isZeroLength() || std::fabs(denominator) < 1e-8)
        return false;
    out = p + d * (n.dotProduct(plane.pointOnPlane() - p) / denominator);
    return true;
}

// The compared directions both lead away from the corner, so pi means straight on and 0 means
// folded back; neither leaves a corner to round.
bool Straight(double angle) {
    return std::fabs(angle) <= 1e-4 || std::fabs(angle - kPi) <= 1e-4;
}

// The angle between two directions on a circle: 359 degrees is next to 0.
double CircularDifference(double a, double b) {
    // Both angles must lie within one turn, as a difference above two pi would make the result
    // negative.
    const double d = std::fabs(a - b);
    return std::min(d, 2 * kPi - d);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows kept aside around a two-segment commit

void CUniCreatePipe3DDialog::RemoveLastPoint() {
    // There is one slot for a kept row: a second removal before the first row is put back would
    // lose it.
    m_keptRow = RowAt(Rows() - 1);
    Tools().m_Rows.RemoveAt(Rows() - 1);
    --PointCount;
}

// Overwrites the last row with the kept one, so unlike AppendPoint it leaves PointCount alone.
void CUniCreatePipe3DDialog::SetCurrentPoint() {
    RowAt(Rows() - 1) = m_keptRow;
}

void CUniCreatePipe3DDialog::AppendPoint() {
    Tools().m_Rows.Add(m_keptRow);
    ++PointCount;
}

// ---------------------------------------------------------------------------------------------
// Helpers

// An input edit's text: a coordinate, a length or a radius within the size the geometry takes,
// or an angle brought into one turn in degrees; anything else, an empty edit included, is named
// to the person and refused.
bool CUniCreatePipe3DDialog::ReadNumber(INT id, double& value) const {
    WCHAR text[64] = {};
    ::GetDlgItemTextW(m_hWnd, id, text, 64);
    // Only the angle edit is read as an angle; lengths, radii and distances count as coordinates.
    return TakeTypedValue({id == IDC_PC_ANGLE ? TypedQuantity::kAngle : TypedQuantity::kCoordinate}, text, value);
}

// The committed point before the current one.
TmGePoint3d CUniCreatePipe3DDialog::PreviousPoint() const {
    // The tentative rows at the end, two in a two-segment mode and otherwise one, do not count.
    // With 4 rows in a one-segment mode 3 are committed, the current point is row 2 and row 1 is
    // returned.
    const INT committed = Rows() - (TwoSegmentMode() ? 2 : 1);
    return committed >= 2 ? RowAt(committed - 2).point : CurrentPoint;
}

void CUniCreatePipe3DDialog::ShowMessageText(UINT id) {
    TrmStringW text;
    LoadResString(text, id);
    gpTmContext->showMessage(text);
}

void CUniCreatePipe3DDialog::ShowMessageNumber(UINT id, double value) {
    TrmStringW pattern, text;
    LoadResString(pattern, id);
    // The number is turned into text first, so the resource's pattern must take a string here,
    // while ShowMessageInt's takes an integer.
    text.Format(pattern, FormatNumberInWords(value, u"%.4lf").GetString());
    gpTmContext->showMessage(text);
}

void CUniCreatePipe3DDialog::ShowMessageInt(UINT id, INT value) {
    TrmStringW pattern, text;
    LoadResString(pattern, id);
    text.Format(pattern, value);
    gpTmContext->showMessage(text);
}

// ---------------------------------------------------------------------------------------------
// Tracking

bool CUniCreatePipe3DDialog::SnapToCompass(TmGePoint3d& r) const {
    const FrameDisplaySettings& compass = gInvPipeCommand.compass;
    const INT ticks = compass.tickAngles.GetSize();
    if (!compass.enabled || !compass.snap || ticks == 0)
        return false;
    const TmGeVector3d ref = Unit(compass.refDirection), n = Unit(compass.normal);
    const TmGeVector3d toR = r - compass.origin;
    if (toR.isZeroLength())
        return false;
    // The angle is measured about the compass normal and brought into 0 to two pi, the range
    // CircularDifference needs. With ticks at 0 and 1.57, an angle of 6.2 is only 0.08 away from
    // the first and snaps to it.
    double e = ref.angleTo(toR, n);
    if (e < 0)
        e += 2 * kPi;
    INT best = 0;
    for (INT i = 1; i < ticks; ++i) {
        if (CircularDifference(e, compass.tickAngles.GetData()[i]) <
            CircularDifference(e, compass.tickAngles.GetData()[best]))
            best = i;
    }
    // The snapped point lies one unit from the compass origin, not at the cursor's distance: only
    // its direction matters, and OnTrack works out the length afterwards.
    r = compass.origin + TmGeVector3d(ref).rotateBy(compass.tickAngles.GetData()[best], n);
    return true;
}

bool CUniCreatePipe3DDialog::RawPoint(const TmGePoint3d& p, const TmGeVector3d& v, TmGePoint3d& r) {
    const TmGePoint3d o = CurrentPoint;
    const INT mode = ConstructionMode;
    // Modes 1 to 3 hold the point on one axis of the frame through the current point; the view
    // direction plays no part in them.
    if (mode >= 1 && mode <= 3) {
        const TmGeVector3d axis = mode == 1 ? m_frameX : mode == 2 ? m_frameY : m_frameZ;
        return ProjectPointOnRay(o, axis, p, r);
    }
    // The other modes hit a plane through the current point: mode 0 the working plane, mode 4 the
    // frame's XY, mode 5 its XZ and the rest its YZ.
    const TmGeVector3d normal = mode == 0 ? PlaneNormal() : mode == 4 ? m_frameZ : mode == 5 ? m_frameY : m_frameX;
    if (!LineMeetsPlane(p, v, TmGePlane(o, normal), r))
        return false;
    // The free mode also turns LastDir toward the cursor, so a length typed later without an angle
    // runs that way. When nothing snaps, the plane hit stands as it is.
    if (mode == 0) {
        SnapToCompass(r);
        LastDir = Unit(r - o);
    }
    return true;
}

// Projects `t` onto one of the plane's two axes through the current point: the dominant axis when
// `first` is true, the other one when it is false. In mode 4, with `t` 30 along X and 10 along Y,
// the corner is 30 along X or else 10 along Y.
TmGePoint3d CUniCreatePipe3DDialog::CornerPoint(bool first, const TmGePoint3d& t) const {
    const TmGePoint3d o = CurrentPoint;
    TmGeVector3d a = m_frameX, b = m_frameY;
    if (ConstructionMode == 5)
        b = m_frameZ;
    else if (ConstructionMode == 6)
        a = m_frameY, b = m_frameZ;
    const TmGeVector3d u = Unit(t - o);
    const bool alongA = std::fabs(u.dotProduct(a)) > std::fabs(u.dotProduct(b));
    const TmGeVector3d axis = alongA == first ? a : b;
    return o + axis * (t - o).dotProduct(axis);
}

void CUniCreatePipe3DDialog::OnTrack(const TmGePoint3d& point, const TmGeVector3d& view) {
    const TmGePoint3d o = CurrentPoint;
    TmGePoint3d r, t;
    if (Rows() < 2 || !RawPoint(point, view, r))
        return;
    // The raw point gives only a direction. The length comes from a plane through the cursor,
    // square to that direction as seen on the screen, so `t` appears level with the cursor. A
    // direction running straight into the view has no such plane and is ignored.
    const TmGePlane viewPlane(point, view);
    const TmGeVector3d screen = ProjectPointOnPlane(viewPlane, r) - ProjectPointOnPlane(viewPlane, o);
    if (screen.isZeroLength() || !LineMeetsPlane(o, r - o, TmGePlane(point, screen.normal()), t))
        return;
    const bool two = TwoSegmentMode();
    TmGePoint3d k = two ? CornerPoint(true, t) : t;
    const bool first = Rows() - (two ? 2 : 1) <= 1;
    const TmGeVector3d back = Unit(PreviousPoint() - o);
    // The first segment may not run against LastDir, and a later one may not fold back over the
    // segment before it. In both cases the tentative rows keep their last values.
    if (first && std::fabs(Unit(t - o).angleTo(LastDir) - kPi) <= 1e-4)
        return;
    if (!first && Unit(t - o).angleTo(back) <= 1e-4)
        return;
    // A corner in line with the previous segment would leave no bend at the current point, so the
    // two axes change places.
    if (two && !first && Straight(Unit(k - o).angleTo(back)))
        k = CornerPoint(false, t);
    if (two) {
        RowAt(Rows() - 2).point = k;
        LastDir = Unit(t - k);
    }
    RowAt(Rows() - 1).point = t;
    const TmGePoint3d local = ToFrame(t);
    const double values[3] = {local.x, local.y, local.z};
    const INT edits[3] = {IDC_PC_X, IDC_PC_Y, IDC_PC_Z};
    // The values are shown in the working frame, and each edit is repainted at once because paint
    // messages otherwise wait until the queue is idle.
    for (INT i = 0; i < 3; ++i) {
        TrmStringW text;
        text.Format(u"%.3lf", values[i]);
        SetDlgItemText(edits[i], text);
        ::UpdateWindow(::GetDlgItem(m_hWnd, edits[i]));
    }
    RefreshPreview();
}

void CUniCreatePipe3DDialog::ShowFaceDistance(const TmGePlane& plane) {
    if (Rows() < 1)
        return;
    const TmGePoint3d t = RowAt(Rows() - 1).point;
    TmGePoint3d foot;
    if (!LineMeetsPlane(t, plane.normal(), plane, foot))
        return;
    double distance = t.distanceTo(foot);
    // The distance is negative when the tentative point and the current point lie on opposite
    // sides of the face. TypedTarget reads the sign the same way.
    if (plane.signedDistanceTo(CurrentPoint) * plane.signedDistanceTo(t) < 0)
        distance = -distance;
    TrmStringW text;
    text.Format(u"%.3lf", distance);
    SetDlgItemText(IDC_PC_DISTANCE, text);
    ::UpdateWindow(::GetDlgItem(m_hWnd, IDC_PC_DISTANCE));
}

// ---------------------------------------------------------------------------------------------
// Commits

// The corner at the current point between the previous straight and the new one: a bend of
// `radius` must fit with a minimum straight on both sides.
bool CUniCreatePipe3DDialog::CornerChecks(const TmGePoint3d& o, const TmGePoint3d& t, double radius, bool typed) {
    CManipulationTools& tools = Tools();
    // Needs at least three rows: the last is the new point, the one before it the current point,
    // and this one the point before that.
    TmGePoint3d pp = RowAt(Rows() - 3).point;
    const double m = Unit(pp - o).angleTo(Unit(t - o));
    const double limit = gPipeOptions.minFilletAngle;
    if (Straight(m)) {
        ShowMessageText(typed ? IDS_NO_FILLET_ANGLE_TYPED : IDS_NO_FILLET_ANGLE_PICKED);
        return false;
    }
    // The angle is pi for a straight run, so the lower limit refuses bends that turn back too
    // sharply and the upper one those that hardly turn.
    if (m < limit || m > kPi - limit) {
        ShowMessageInt(IDS_FILLET_ANGLE_AT_POINT, PointCount - 1);
        return false;
    }
    const PathSectionRow& previous = RowAt(Rows() - 3);
    // If the previous corner is rounded, its straight starts only where the arc ends, so `pp`
    // moves there before the length is tested. Row Rows() - 4 is needed for that arc, hence the
    // test for more than three rows.
    if (Rows() > 3 && !IsEqualTol(previous.radius, 0.0, 1e-4))
        MakeFilletArc(RowAt(Rows() - 4).point, pp, o, previous.radius, 2, pp);
    double length = 0;
    if (!FilletTangentLength(pp, o, t, radius, tools.m_MinStraight, length)) {
        ShowMessageNumber(IDS_SEGMENT_LENGTH_TOO_SHORT, length + 0.1);
        return false;
    }
    return true;
}

// The frame at the new current point runs along the new straight.
void CUniCreatePipe3DDialog::AfterCommit(const TmGePoint3d& n, bool typed) {
    // The direction must be taken before CurrentPoint is overwritten, or it would be zero.
    LastDir = Unit(n - CurrentPoint);
    CurrentPoint = n;
    SetFrameFrom(LastDir);
    Enable(m_bars[kCreateBarMain], ID_PC_DELETE_LAST, true);
    ShowWorkFrame(typed ? -1 : 0);
    // A tracked point was already drawn by OnTrack, so only a typed one needs a new preview.
    if (typed)
        RefreshPreview();
    ResetInputs(false);
    if (Rows() >= 3)
        LockFirstSegment(false);
    // A picked face serves one commit; afterwards the controls it had blocked are enabled again.
    if (gInvPipeCommand.distanceFacePicked) {
        gInvPipeCommand.distanceFacePicked = 0;
        EnableControls(true);
        Press(m_bars[kCreateBarMain], ID_PC_DISTANCE_FACE, false);
    }
    UpdateConstructionMode();
}

bool CUniCreatePipe3DDialog::AcceptTrackedPoint() {
    CManipulationTools& tools = Tools();
    if (Rows() < 2)
        return false;
    const TmGePoint3d o = CurrentPoint, t = RowAt(Rows() - 1).point;
    // After ExtendToAxis the end of the path itself is moved: the tentative row replaces the one
    // before it, no row is added and PointCount stays. The radius and corner checks are not run
    // here.
    if (ExtendLast) {
        ExtendLast = false;
        StoreFrame(PointCount - 1, CurrentPoint);
        const PathSectionRow tentative = RowAt(Rows() - 1);
        RowAt(Rows() - 2) = tentative;
        CurrentPoint = tentative.point;
        SetFrameFrom(LastDir);
        ShowWorkFrame(0);
        ResetInputs(false);
        LockFirstSegment(false);
        if (gInvPipeCommand.distanceFacePicked) {
            gInvPipeCommand.distanceFacePicked = 0;
            EnableControls(true);
        }
        for (UINT id : {ID_PC_EXTEND_AXIS, ID_PC_CONNECT, ID_PC_DELETE_LAST})
            Enable(m_bars[kCreateBarMain], id, true);
        return true;
    }
    double r = 0;
    if (!ReadNumber(IDC_PC_RADIUS, r))
        return false;
    // With only two rows the current point is the start of the path and has no bend, so the radius
    // is not tested, nor stored further down.
    if (Rows() > 2 && r < tools.m_MinBendExcess - 1e-4) {
        ShowMessageNumber(IDS_BEND_RADIUS_TOO_SMALL, tools.m_MinBendExcess);
        return false;
    }
    // The edit holds the bend radius less half of m_Dn, while the rows hold the sum: 50 typed with
    // m_Dn at 100 is stored as 100.
    const double a = r + tools.m_Dn / 2;
    if (PointCount == 2 && o.distanceTo(t) < tools.m_MinStraight) {
        ShowMessageNumber(IDS_SEGMENT_LENGTH_TOO_SHORT, tools.m_MinStraight);
        return false;
    }
    if (PointCount != 2 && !CornerChecks(o, t, a, false))
        return false;
    StoreFrame(PointCount - 1, o);
    if (Rows() > 2)
        RowAt(Rows() - 2).radius = a;
    // The tentative row becomes the committed point and its copy the new tentative row, so the
    // last row is again free to follow the cursor.
    tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
    ++PointCount;
    AfterCommit(t, false);
    return true;
}

// The point the typed values name, or false with the message why none.
bool CUniCreatePipe3DDialog::TypedTarget(TmGePoint3d& n) {
    const TmGePoint3d o = CurrentPoint;
    if (gInvPipeCommand.distanceFacePicked) {
        double g = 0;
        if (!ReadNumber(IDC_PC_DISTANCE, g))
            return false;
        const TmGePlane& face = gInvPipeCommand.facePlane;
        TmGePoint3d f;
        if (!LineMeetsPlane(o, LastDir, face, f)) {
            Press(m_bars[kCreateBarMain], ID_PC_DISTANCE_FACE, false);
            ShowMessageText(IDS_PLANE_NOT_INTERSECTED);
            return false;
        }
        const double h = o.distanceTo(f);
        // The typed distance is square to the face, so it is stretched along the slanted path.
        // With the face 100 ahead, a distance of 10 and 60 degrees between path and normal, `l` is
        // 20 and the point lies at 80; a distance of -10 puts it behind the face at 120.
        const double l = std::fabs(g / std::cos(face.normal().angleTo(-LastDir)));
        n = o + Unit(f - o) * (g < 0 ? h + l : h - l);
        return true;
    }
    // A text that is no number is not read as 0: a typed 0 is the only 0.
    double x = 0, y = 0, z = 0, length = 0, angle = 0;
    // All five edits must be readable, even those the chosen case does not use.
    if (!ReadNumber(IDC_PC_X, x) || !ReadNumber(IDC_PC_Y, y) || !ReadNumber(IDC_PC_Z, z) ||
        !ReadNumber(IDC_PC_LENGTH, length) || !ReadNumber(IDC_PC_ANGLE, angle))
        return false;
    // Coordinates win over length and angle, which count only when X, Y and Z are all zero. The
    // angle, in degrees, turns LastDir within the working plane, so 90 and 200 give a point 200
    // away at a right angle to it.
    const bool origin = IsEqualTol(x, 0.0, 1e-4) && IsEqualTol(y, 0.0, 1e-4) && IsEqualTol(z, 0.0, 1e-4);
    if (origin && (length != 0 || angle != 0))
        n = o + Unit(TmGeVector3d(LastDir).rotateBy(angle * kPi / 180, PlaneNormal())) * length;
    else if (!origin)
        n = FramePoint(TmGePoint3d(x, y, z));
    else
        n = TmGePoint3d();  // all zero: the model origin, which the checks normally refuse
    return true;
}

bool CUniCreatePipe3DDialog::AcceptTypedPoint() {
    CManipulationTools& tools = Tools();
    const bool two = TwoSegmentMode();
    // Rows() includes the tentative row. In a one-segment mode 21 rows, that is 20 committed
    // points, still pass and 22 do not; a two-segment mode stops at 21 rows.
    if (tools.m_Version == 2 && (two ? Rows() >= kLayout2PointLimit : Rows() > kLayout2PointLimit)) {
        ShowMessageInt(IDS_TOO_MANY_POINTS, kLayout2PointLimit);
        return false;
    }
    double r = 0;
    const TmGePoint3d o = CurrentPoint;
    TmGePoint3d n;
    if (!ReadNumber(IDC_PC_RADIUS, r) || !TypedTarget(n))
        return false;
    const double limit = gPipeOptions.minFilletAngle;
    const double a = r + tools.m_Dn / 2;
    if (ExtendLast) {
        // Here 0 means straight on, which is allowed; any real turn must keep the angle limit from
        // both ends.
        const double turn = Unit(n - o).angleTo(LastDir);
        if (std::fabs(turn - kPi) <= 1e-4) {
            ShowMessageText(IDS_ANTI_ALIGNED);
            return false;
        }
        if (turn > 1e-4 && (turn < limit || turn > kPi - limit)) {
            ShowMessageInt(IDS_FILLET_ANGLE_AT_POINT, PointCount - 1);
            return false;
        }
        for (UINT id : {ID_PC_EXTEND_AXIS, ID_PC_CONNECT, ID_PC_DELETE_LAST})
            Enable(m_bars[kCreateBarMain], id, true);
    } else if (Rows() > 2 && r < tools.m_MinBendExcess - 1e-4) {
        ShowMessageNumber(IDS_BEND_RADIUS_TOO_SMALL, tools.m_MinBendExcess);
        return false;
    } else if (PointCount == 2) {
        // OnTrack drops such points while tracking, so only the typed path has to test for them.
        if (std::fabs(Unit(n - o).angleTo(LastDir) - kPi) <= 1e-4) {
            ShowMessageText(IDS_ANTI_ALIGNED);
            return false;
        }
        if (o.distanceTo(n) < tools.m_MinStraight) {
            ShowMessageNumber(IDS_SEGMENT_LENGTH_TOO_SHORT, tools.m_MinStraight);
            return false;
        }
    } else if (!CornerChecks(o, n, a, true)) {
        return false;
    }
    StoreFrame(PointCount - 1, o);
    if (Rows() > 2)
        RowAt(Rows() - 2).radius = a;
    // Extending moves the end of the path, so the end row and the tentative row both take the new
    // point and the count stays.
    if (ExtendLast) {
        ExtendLast = false;
        RowAt(Rows() - 2).point = n;
        RowAt(Rows() - 1).point = n;
    } else {
        RowAt(Rows() - 1).point = n;
        tools.m_Rows.Add(PathSectionRow(RowAt(Rows() - 1)));
        ++PointCount;
    }
    AfterCommit(n, true);
    return true;
}

// Two segments from typed coordinates: first along the dominant axis of the working plane,
// then along the other one.
void CUniCreatePipe3DDialog::OnInsertPoint() {
    if (!TwoSegmentMode()) {
        AcceptTypedPoint();
        UpdateLimitButtons();
        return;
    }
    const INT a = ConstructionMode == 6 ? IDC_PC_Y : IDC_PC_X;
    const INT b = ConstructionMode == 4 ? IDC_PC_Y : IDC_PC_Z;
    WCHAR textA[64] = {}, textB[64] = {};
    ::GetDlgItemTextW(m_hWnd, a, textA, 64);
    ::GetDlgItemTextW(m_hWnd, b, textB, 64);
    double va = 0, vb = 0;
    // Both values are checked before anything changes, so an unreadable second one cannot leave
    // half of the pair committed.
    if (!ReadNumber(a, va) || !ReadNumber(b, vb)) {
        UpdateLimitButtons();
        return;
    }
    // With X = 30 and Y = 200 in mode 4, X is the minor value: the path runs 200 along Y, then 30
    // along X. Equal values start with the first edit.
    const INT minor = std::fabs(va) < std::fabs(vb) ? a : b;
    const INT major = minor == a ? b : a;
    const TmGeVector3d x = m_frameX, y = m_frameY, z = m_frameZ, dir = LastDir;
    // AcceptTypedPoint works on one tentative row, so the second is set aside for both calls and
    // put back on each way out.
    RemoveLastPoint();
    // AcceptTypedPoint reads the edits again, so each segment is made by zeroing the other
    // coordinate there. The texts saved above bring back what was typed if the first segment is
    // refused.
    SetDlgItemText(minor, u"0.000");
    if (!AcceptTypedPoint()) {
        SetDlgItemText(a, textA);
        SetDlgItemText(b, textB);
        AppendPoint();
        UpdateLimitButtons();
        return;
    }
    const TmGeVector3d x1 = m_frameX, y1 = m_frameY, z1 = m_frameZ, dir1 = LastDir;
    SetDlgItemText(major, u"0.000");
    SetDlgItemText(minor, minor == a ? textA : textB);
    // The first commit turned the frame along its own segment, but the second value was typed for
    // the frame before it. CurrentPoint is not put back, so the second segment starts at the new
    // corner.
    m_frameX = x, m_frameY = y, m_frameZ = z, LastDir = dir;
    // If the second segment is refused, the first stays committed and needs the frame its commit
    // had set.
    if (!AcceptTypedPoint())
        m_frameX = x1, m_frameY = y1, m_frameZ = z1, LastDir = dir1;
    AppendPoint();
    UpdateLimitButtons();
}
