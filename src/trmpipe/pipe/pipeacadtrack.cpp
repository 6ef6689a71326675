// The DWG-type pipe command's drawing steps: a straight tracked along the current direction
// (from the cursor or a typed length) and accepted, a bend tracked to the cursor or a typed
// angle and accepted.
#include <cmath>

#include "pipeacadcmd.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/numbertext.h"

namespace {

// Moves one end point, the path entry at segIndex, through alternating straights and bends.
// TrackLength puts it on the line from P0 along V0, and AcceptLength fixes it and appends a copy.
// TrackTurn swings that copy round an arc starting at P0 and writes the arc into the entry before
// it; AcceptTurn appends another copy and makes V4 the next V0. The track methods return 0 after
// redrawing and 1 when the input gives no usable point.
constexpr double kPi = 3.14159265358979323846;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kMaxSweep = 6.265732014659642;

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

void SetPoint(TmPathPointM2& entry, const TmGePoint3d& p) {
    entry.x = p.x, entry.y = p.y, entry.z = p.z;
}

void ClearBend(TmPathPointM2& entry) {
    entry.radius = entry.bulge = 0;
    entry.cx = entry.cy = entry.cz = 0;
}

TmGeVector3d Turned(TmGeVector3d v, double angle, const TmGeVector3d& axis) {
    return v.rotateBy(angle, axis);
}

// A range test on the enumerators' values, so it holds only while the free kinds stay together
// between these two.
bool IsFreeStartKind(INT kind) {
    return kind >= kEndExtConeDownZ && kind <= kEndPlainUpZ;
}

}  // namespace

INT trmCmd4Acad_Pipe::TrackLength(bool fromCursor, double length) {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    if (segIndex < 1 || segIndex >= path.GetSize())
        return 1;
    if (fromCursor) {
        // The first segment of a pipe that starts across the drawing plane may turn freely.
        if (segIndex == 1 && tools->m_PathM2.GetSize() <= 2 && IsFreeStartKind(tools->m_StartKind)) {
            P1 = P2;
            V0 = (P1 - P0).normal();
        } else if (!ProjectPointOnRay(P0, V0, P2, P1)) {
            return 1;
        }
    } else {
        // A vertical start has no direction in the plane until the cursor gave one.
        if (V0.isZeroLength())
            V0 = (P2 - P0).isZeroLength() ? TmGeVector3d(1, 0, 0) : (P2 - P0).normal();
        P1 = P0 + V0 * length;
    }
    V1 = (P1 - P0).normal();
    // A negative length puts P1 behind P0, with V1 half a turn from V0; the straight then falls
    // back to one unit along V0 instead of running backwards.
    if (!IsEqualTol(V0.angleTo(V1), 0.0, 1e-4))
        P1 = P0 + V0;
    TmPathPointM2& entry = path.GetData()[segIndex];
    SetPoint(entry, P1);
    entry.radius = entry.bulge = 0;
    tools->m_Ends.endDir = V0;
    tools->m_Ends.endPoint = P1;
    Redraw();
    return 0;
}

void trmCmd4Acad_Pipe::AcceptLength() {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    const TmGePoint3d a = PointOf(path.GetData()[segIndex]);
    const TmGePoint3d b = PointOf(path.GetData()[segIndex - 1]);
    const double lmin = tools->m_MinStraight;
    const double r0 = tools->m_MinBendRadius;
    double minimum = lmin;
    // The first straight needs more room in two cases. With lmin 50 and r0 100, a start along Z
    // asks for 2 * 50 + 3 * 100 = 400, and a level start at a height other than 0 asks for 3 * 50
    // + 4 * 100 = 550.
    if (segIndex == 1) {
        const TmGeVector3d& start = tools->m_Ends.startDir;
        if (start.isParallelTo(TmGeVector3d(0, 0, 1), gPipeTol))
            minimum = 2 * lmin + 3 * r0;
        else if (std::fabs(start.z) < 1e-4 && !IsEqualTol(tools->m_Ends.startPoint.z, 0.0, 1e-4))
            minimum = 3 * lmin + 4 * r0;
    }
    if (minimum > a.distanceTo(b)) {
        TrmStringW pattern, text;
        LoadResString(pattern, IDS_SEGMENT_LENGTH_TOO_SHORT);
        text.Format(pattern, FormatNumberInWords(minimum, u"%.4lf").GetString());
        gpTmContext->showMessage(text);
        return;
    }
    P0 = a;
    const TmPathPointM2 copy = path.GetData()[segIndex];
    path.Add(copy);
    segIndex = path.GetSize() - 1;
    state = kStateTurn;
}

INT trmCmd4Acad_Pipe::TrackTurn(bool fromCursor, double angle) {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    if (segIndex < 1 || segIndex >= path.GetSize())
        return 1;
    const TmGeVector3d n = tools->m_PlaneNormal.isZeroLength() ? TmGeVector3d(0, 0, 1) : tools->m_PlaneNormal;
    TmGeVector3d v2, v3;
    TmGePoint3d p1, p3;
    double newSweep = 0, side = 0;
    if (fromCursor) {
        v3 = (P2 - P0).normal();
        newSweep = V0.angleTo(v3, n);
        // With a reference normal the angle runs from 0 to 2 pi, so a cursor within the first half
        // turn from V0 lies to the left.
        side = newSweep < kPi ? kPi / 2 : -kPi / 2;
        v2 = Turned(V0, side, n);
        p3 = P0 + v2 * R;
        v3 = (P2 - p3).normal();
        p1 = p3 + v3 * R;
        TmGePoint3d t, u;
        if (TangentPointsFromPoint(TmGeCircArc3d(p3, n, R), P2, t, u) != 0)
            return 1;
        const double a = (-v2).angleTo((P2 - t).normal(), n);
        const double b = (-v2).angleTo((P2 - u).normal(), n);
        const double m = (-v2).angleTo(v3, n);
        const bool right = side < 0;
        // Of the two tangent points only one lets the arc run on towards the cursor. With P0 (0,
        // 0), V0 along X, R = 1 and the cursor at (3, 1), the centre is (0, 1) and m is 90
        // degrees; the tangents lie at 109.5 and 70.5, and the left bend takes the first, a sweep
        // of 19.5 degrees.
        if (right ? a < m : a > m) {
            p1 = t;
            v3 = (t - p3).normal();
        }
        if (right ? b < m : b > m) {
            p1 = u;
            v3 = (u - p3).normal();
        }
        newSweep = (-v2).angleTo(v3, n);
    } else {
        newSweep = std::fabs(angle) * kPi / 180;
        side = angle >= 0 ? kPi / 2 : -kPi / 2;
        v2 = Turned(V0, side, n);
        p3 = P0 + v2 * R;
        v3 = Turned(-v2, (angle >= 0 ? 1 : -1) * newSweep, n);
        p1 = p3 + v3 * R;
    }
    // The members and the path are written only below this test, so a refused angle leaves the
    // last bend as it was drawn.
    if (newSweep < kOneDegree || newSweep > kMaxSweep)
        return 1;
    const bool left = side > 0;
    sweep = newSweep;
    turnSide = side;
    V2 = v2;
    V3 = v3;
    P3 = p3;
    P1 = p1;
    // A right bend has a negative bulge. From the cursor its sweep is measured the left way round,
    // so 90 degrees to the right arrives as 270, and |270 - 360| / 4 = 22.5; a typed -90 arrives
    // as 90. Both give -tan(22.5) = -0.414.
    if (left)
        bulge = std::tan(sweep / 4);
    else
        bulge = fromCursor ? -std::tan(std::fabs(sweep - 2 * kPi) / 4) : -std::tan(sweep / 4);
    V4 = Turned(V3, left ? kPi / 2 : -kPi / 2, n);
    TmPathPointM2& end = path.GetData()[segIndex];
    SetPoint(end, P1);
    end.radius = end.bulge = 0;
    TmPathPointM2& start = path.GetData()[segIndex - 1];
    start.bulge = bulge;
    start.radius = R;
    start.cx = P3.x, start.cy = P3.y, start.cz = P3.z;
    Redraw();
    return 0;
}

void trmCmd4Acad_Pipe::AcceptTurn() {
    TrmArray<TmPathPointM2>& path = tools->m_PlanPathM2;
    TmPathPointM2 copy = path.GetData()[segIndex];
    ClearBend(copy);
    path.Add(copy);
    P0 = PointOf(copy);
    // V4 is the tangent at the bend's end, set by the last successful TrackTurn, so the next
    // straight leaves the arc without a kink.
    V0 = V4;
    state = kStateLength;
    segIndex = path.GetSize() - 1;
}
