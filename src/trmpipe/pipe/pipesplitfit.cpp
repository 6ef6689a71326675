// The re-fit of the second pipe of the insert-node command: its start moves to the node port
// the user chose (point P, direction D), and the first straights of the old path are replaced
// by one bend or two bends that reach the rest of the path, in up to three passes that give up
// more and more of the old path.
#include <cmath>

#include "pipeinsnode.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"
#include "tmtyp/objmanager.h"

namespace {

constexpr double kTol = 1e-4;
// Used as a half turn in radians by ArcEntry, both to fold a sweep and to tell the two sides of a
// chord apart.
constexpr double kPi = 3.14159265358979323846;
// RefitM2 runs the first pass ahead of its loop, so the loop counts from 2 up to this value;
// RefitM1 writes its passes out instead.
constexpr INT kPasses = 3;

// The fixed input of one re-fit, filled once by RefitSecondPipe and passed on as const. The M1
// functions ignore lastMin and both keep counts: they trim to 3 or 4 entries and take the end
// length from the old leg.
struct Refit {
    TmGePoint3d p;
    TmGeVector3d d;
    TmGeVector3d normal;
    double radius = 0.0;
    double minStraight = 0.0;
    // End length handed to the two-bend search for layout 3; equals minStraight unless the end
    // direction is vertical, or horizontal with the end point off z = 0.
    double lastMin = 0.0;
    // Entries kept by a later pass: after one bend and after two bends.
    INT keepOne = 4;
    INT keepTwo = 6;
};

// Two corners of a two-bend start, as the end pair search leaves them.
struct TwoCorners {
    TmGePoint3d c1, c2;
};

TmGePoint3d PointOf(const TmPathPointM1& e) {
    return TmGePoint3d(e.x, e.y, e.z);
}

TmGePoint3d PointOf(const TmPathPointM2& e) {
    return TmGePoint3d(e.x, e.y, e.z);
}

// Sets the position alone; radius, bulge and attribute stay as they were, so a caller that wants a
// clean entry must assign a default one first.
template <typename Entry>
void PlaceAt(Entry& e, const TmGePoint3d& p) {
    e.x = p.x, e.y = p.y, e.z = p.z;
}

// A point exactly at `from` fails, and so does one behind it, because the angle is then a half
// turn rather than zero.
bool StraightAhead(const TmGePoint3d& from, const TmGeVector3d& direction, const TmGePoint3d& point) {
    const TmGeVector3d v = point - from;
    return !v.isZeroLength() && IsEqualTol(v.angleTo(direction), 0.0, kTol);
}

// The corner of one bend from (P, D) onto the line through T along `toward`.
bool OneBend(const Refit& r, const TmGePoint3d& t, const TmGeVector3d& toward, TmGePoint3d& corner,
             TmGePoint3d& b1, TmGePoint3d& b2, TmGeCircArc3d& arc) {
    // `toward` runs from T back to the entry before it, so the corner must lie ahead of P along D
    // and also on the old path's side of T. An intersection behind either point would make the
    // pipe double back.
    if (toward.isZeroLength() || !IntersectLines(r.p, r.p + r.d, t, t + toward, corner, kIntersectLines))
        return false;
    if (!StraightAhead(r.p, r.d, corner) || !StraightAhead(t, toward, corner))
        return false;
    if (!FilletTangentPoints(r.p, corner, t, r.radius, arc))
        return false;
    MakeFilletArc(r.p, corner, t, r.radius, 1, b1);
    MakeFilletArc(r.p, corner, t, r.radius, 2, b2);
    // The straights are measured to the tangent points, not to the corner. With radius 100, a
    // right-angle corner 300 from P has its tangent point 100 before the corner, which leaves a
    // straight of 200 to hold against minStraight.
    return r.p.distanceTo(b1) >= r.minStraight - kTol && t.distanceTo(b2) >= r.minStraight - kTol;
}

bool TwoBends(const Refit& r, const TmGePoint3d& t, const TmGeVector3d& endDir, double endLength, TwoCorners& out) {
    if (endDir.isZeroLength())
        return false;
    PipeEndPair pair;
    pair.startPoint = r.p;
    pair.startDir = r.d;
    pair.endPoint = t;
    pair.endDir = endDir.normal(gPipeFineTol);
    pair.startRadius = pair.endRadius = r.radius;
    // The two lengths go in as starting values and are read back after BuildPath to place the
    // corners, so c1 lies on the ray from P and c2 on the ray from T.
    pair.startLength = r.minStraight;
    pair.endLength = endLength;
    INT kind = 0;
    if (!pair.BuildPath(r.minStraight, true, kind))
        return false;
    out.c1 = r.p + r.d * pair.startLength;
    out.c2 = t + pair.endDir * pair.endLength;
    return true;
}

// The arc entry of the bend at `corner` between `before` and `after`, and its end point.
void ArcEntry(const Refit& r, const TmGePoint3d& before, const TmGePoint3d& corner, const TmGePoint3d& after,
              TmPathPointM2& start, TmPathPointM2& end) {
    TmGeCircArc3d arc;
    FilletTangentPoints(before, corner, after, r.radius, arc);
    TmGePoint3d b1, b2;
    MakeFilletArc(before, corner, after, r.radius, 1, b1);
    MakeFilletArc(before, corner, after, r.radius, 2, b2);
    double sweep = std::fabs(arc.endAng() - arc.startAng());
    // The difference of the angles may describe the long way round: 350 and 80 degrees differ by
    // 270, while the bend turns by 90. Folding it keeps the sweep at a half turn or less.
    if (sweep > kPi)
        sweep = 2 * kPi - sweep;
    const TmGePoint3d centre = arc.center();
    // The bulge is the tangent of a quarter of the sweep, so a 90 degree bend gives tan(22.5°),
    // about 0.414. The sign carries the side: it turns negative when the centre lies clockwise of
    // the incoming leg, seen against r.normal.
    double bulge = std::tan(sweep / 4);
    if ((b1 - before).angleTo(centre - before, r.normal) > kPi)
        bulge = -bulge;
    start = TmPathPointM2();
    PlaceAt(start, b1);
    start.radius = r.radius;
    start.bulge = bulge;
    start.cx = centre.x, start.cy = centre.y, start.cz = centre.z;
    end = TmPathPointM2();
    PlaceAt(end, b2);
}

// Removing at index 2 keeps the first two entries and the tail, so the last entry survives. With 9
// entries and keep 4, old entries 2 to 6 go and 0, 1, 7 and 8 remain. The second test stops at two
// entries whatever keep is.
template <typename Entry>
void RemoveAtTwoUntil(TrmArray<Entry>& path, INT keep) {
    while (path.GetSize() > keep && path.GetSize() > 2)
        path.RemoveAt(2);
}

// ---- layouts 2 and 4: corners with their bend radius

TmPathPointM1 Corner(const TmGePoint3d& p, double radius, INT attribute) {
    TmPathPointM1 e;
    PlaceAt(e, p);
    e.radius = radius;
    e.attribute = attribute;
    return e;
}

// Aims at entry 2, or at the last entry when `last` is set, and rewrites entries 0 and 1. Each
// failure returns before the path is touched, so the caller can go on to the next attempt with the
// same path.
bool OneBendM1(const Refit& r, TrmArray<TmPathPointM1>& path, bool last) {
    const INT n = path.GetSize();
    const INT ti = last ? n - 1 : 2;
    if (n <= 2)
        return false;
    const TmGePoint3d t = PointOf(path.GetData()[ti]);
    TmGePoint3d corner, b1, b2;
    TmGeCircArc3d arc;
    if (!OneBend(r, t, PointOf(path.GetData()[ti - 1]) - t, corner, b1, b2, arc))
        return false;
    if (last && n > 3)
        RemoveAtTwoUntil(path, 3);
    path.ElementAt(0) = Corner(r.p, 0, 0);
    path.ElementAt(1) = Corner(corner, r.radius, 0);
    return true;
}

// Without `last` the target is entry 3, and the caller must make sure it exists; RefitM1 asks for
// six entries first. As in OneBendM1, a failure leaves the path unchanged.
bool TwoBendsM1(const Refit& r, TrmArray<TmPathPointM1>& path, bool last) {
    const INT n = path.GetSize();
    const INT ti = last ? n - 1 : 3;
    if (n < 3 || ti < 1)
        return false;
    const TmGePoint3d t = PointOf(path.GetData()[ti]);
    const TmGePoint3d other = PointOf(path.GetData()[ti - 1]);
    TwoCorners corners;
    if (!TwoBends(r, t, other - t, t.distanceTo(other), corners))
        return false;
    // Copied before the path is trimmed or padded, since both shift the indices. A path of 3
    // entries is padded to 4, and the copy then lands at index 3.
    const TmPathPointM1 target = path.GetData()[ti];
    if (last && n > 4)
        RemoveAtTwoUntil(path, 4);
    while (path.GetSize() < 4)
        path.InsertAt(1, TmPathPointM1());
    path.ElementAt(0) = Corner(r.p, 0, 0);
    path.ElementAt(1) = Corner(corners.c1, r.radius, 1);
    path.ElementAt(2) = Corner(corners.c2, r.radius, 1);
    path.ElementAt(3) = target;
    return true;
}

HRESULT RefitM1(const Refit& r, TrmArray<TmPathPointM1>& path, bool endLinked) {
    const INT n = path.GetSize();
    if (n == 2) {
        // A straight pipe has no bend to absorb the new direction, so its far end swings round
        // with D: length 500 from the origin along x ends at (500, 0, 0). A linked end must not
        // move, hence the refusal.
        if (endLinked)
            return E_FAIL;
        const double length = PointOf(path.GetData()[0]).distanceTo(PointOf(path.GetData()[1]));
        PlaceAt(path.ElementAt(0), r.p);
        PlaceAt(path.ElementAt(1), r.p + r.d * length);
        return S_OK;
    }
    // The near targets come first because they keep the rest of the old path; the later attempts
    // aim at the last entry and drop what lies between.
    if (OneBendM1(r, path, false) || (n >= 6 && TwoBendsM1(r, path, false)))
        return S_OK;
    if (TwoBendsM1(r, path, true))
        return S_OK;
    if (OneBendM1(r, path, true) || TwoBendsM1(r, path, true))
        return S_OK;
    return E_FAIL;
}

// ---- layout 3: a polyline with arc entries

bool OneBendM2(const Refit& r, TrmArray<TmPathPointM2>& path, bool last) {
    const INT n = path.GetSize();
    if (n <= 3)
        return false;
    // Entries 1 and 2 are the start and end of the first arc, so entry 3 is the first point past
    // it and the line from 3 back to 2 is the straight that the new bend must meet.
    const INT ti = last ? n - 1 : 3;
    const TmGePoint3d t = PointOf(path.GetData()[ti]);
    TmGePoint3d corner, b1, b2;
    TmGeCircArc3d arc;
    if (!OneBend(r, t, PointOf(path.GetData()[ti - 1]) - t, corner, b1, b2, arc))
        return false;
    TmPathPointM2 target = path.GetData()[ti];
    if (last && n > 4)
        RemoveAtTwoUntil(path, r.keepOne);
    // With four entries the target ends the path and has no arc to begin, so its arc data is
    // cleared. In a longer path it may start the next arc and keeps its values.
    if (path.GetSize() <= 4) {
        target.radius = 0, target.bulge = 0;
        target.cx = target.cy = target.cz = 0;
    }
    TmPathPointM2 start, end;
    ArcEntry(r, r.p, corner, t, start, end);
    path.ElementAt(0) = TmPathPointM2();
    PlaceAt(path.ElementAt(0), r.p);
    path.ElementAt(1) = start;
    path.ElementAt(2) = end;
    path.ElementAt(3) = target;
    return true;
}

bool TwoBendsM2(const Refit& r, TrmArray<TmPathPointM2>& path, bool last) {
    const INT n = path.GetSize();
    const INT ti = last ? n - 1 : 5;
    // The bound on ti matters because RefitM2 may call this on the strength of planCount while the
    // path itself has fewer than six entries.
    if (n < 3 || ti >= n)
        return false;
    const TmGePoint3d t = PointOf(path.GetData()[ti]);
    TwoCorners corners;
    if (!TwoBends(r, t, PointOf(path.GetData()[ti - 1]) - t, r.lastMin, corners))
        return false;
    TmPathPointM2 target = path.GetData()[ti];
    if (last && n > 6)
        RemoveAtTwoUntil(path, r.keepTwo);
    // Padding makes room for start, two arcs of two entries each, and target; all six slots are
    // overwritten below, so where the blanks go in does not matter.
    while (path.GetSize() < 6)
        path.InsertAt(1, TmPathPointM2());
    if (path.GetSize() <= 6) {
        target.radius = 0, target.bulge = 0;
        target.cx = target.cy = target.cz = 0;
    }
    TmPathPointM2 s1, e1, s2, e2;
    ArcEntry(r, r.p, corners.c1, corners.c2, s1, e1);
    ArcEntry(r, corners.c1, corners.c2, t, s2, e2);
    path.ElementAt(0) = TmPathPointM2();
    PlaceAt(path.ElementAt(0), r.p);
    path.ElementAt(1) = s1;
    path.ElementAt(2) = e1;
    path.ElementAt(3) = s2;
    path.ElementAt(4) = e2;
    path.ElementAt(5) = target;
    return true;
}

HRESULT RefitM2(const Refit& r, TrmArray<TmPathPointM2>& path, INT planCount, bool endLinked) {
    const INT n = path.GetSize();
    // A plan path of two entries also counts as straight, even if the path holds more; the length
    // is then the direct distance from first to last entry.
    if (n == 2 || planCount == 2) {
        if (endLinked)
            return E_FAIL;
        const double length = PointOf(path.GetData()[0]).distanceTo(PointOf(path.GetData()[n - 1]));
        path.SetSize(2);
        path.ElementAt(0) = TmPathPointM2();
        path.ElementAt(1) = TmPathPointM2();
        PlaceAt(path.ElementAt(0), r.p);
        PlaceAt(path.ElementAt(1), r.p + r.d * length);
        path.ElementAt(1).attribute = 1;
        return S_OK;
    }
    if (OneBendM2(r, path, false) || ((n >= 6 || planCount >= 6) && TwoBendsM2(r, path, false)))
        return S_OK;
    for (INT pass = 2; pass <= kPasses; ++pass) {
        // One bend straight to the last entry waits for the final pass, after two bends to it have
        // failed.
        if (pass == kPasses && OneBendM2(r, path, true))
            return S_OK;
        if (TwoBendsM2(r, path, true))
            return S_OK;
    }
    return E_FAIL;
}

}  // namespace

HRESULT trmCmd_InsertNodeIntoPipe::RefitSecondPipe() {
    const TmGePoint3d point = tools->m_SnapPoint;
    const TmGeVector3d direction = tools->m_SnapDir.normal(gPipeFineTol);
    HRESULT result = tools->ReadPath();
    if (FAILED(result))
        ERRRET(result);
    // Compared before m_Ends.startDir is overwritten below. With the direction unchanged no new
    // bend is needed, and the path is rebuilt from the new point.
    if (direction.isEqualTo(tools->m_Ends.startDir.normal(gPipeFineTol), gPipeTol))
        return tools->RebuildPath(1, point, direction);
    const INT count = tools->m_Version == 3 ? tools->m_PathM2.GetSize() : tools->m_PathM1.GetSize();
    // The re-fit functions read entries 0 and 1 without a check of their own, so they rely on this
    // test.
    if (count < 2)
        ERRRET(E_FAIL);
    PipePart& pipe = tools->m_pObject;
    tools->m_Ends.startPoint = point;
    tools->m_Ends.startDir = direction;
    pipe->origin = point;
    pipe->xAxis = direction;
    pipe->yAxis = direction.perpVector();
    const TmGeVector3d endDir = tools->m_Ends.endDir;
    const TmGeVector3d z(0, 0, 1);
    Refit r;
    r.p = point;
    r.d = direction;
    // The same normal decides the bulge signs in ArcEntry and is stored as m_PlaneNormal
    // afterwards, so the two must stay equal.
    r.normal = pipe->xAxis.crossProduct(pipe->yAxis).normal(gPipeFineTol);
    r.radius = tools->m_MinBendRadius;
    r.minStraight = tools->m_MinStraight;
    r.lastMin = r.minStraight;
    // Parallel covers an end pointing up or down. The next branch takes a horizontal end whose
    // point is not at z = 0; other ends keep the defaults.
    if (endDir.isParallelTo(z, gPipeTol)) {
        r.lastMin = tools->WeightedSum();
        r.keepOne = 10, r.keepTwo = 14;
    } else if (IsEqualTol(endDir.normal(gPipeFineTol).dotProduct(z), 0.0, kTol) && !IsEqualTol(tools->m_Ends.endPoint.z, 0.0, kTol)) {
        r.lastMin = tools->WeightedSumPlus();
        r.keepOne = 12, r.keepTwo = 16;
    }
    const bool endLinked = !IsNullObjectId(endLinkId);
    if (tools->m_Version == 3) {
        result = RefitM2(r, tools->m_PathM2, tools->m_PlanPathM2.GetSize(), endLinked);
    } else if (tools->m_Version == 2 || tools->m_Version == 4) {
        result = RefitM1(r, tools->m_PathM1, endLinked);
    } else {
        result = E_FAIL;
    }
    if (FAILED(result))
        ERRRET(result);
    // The path is held in model coordinates: the new frame takes it as it is.
    tools->InitCoordSystem();
    tools->m_PlaneNormal = r.normal;
    if (tools->m_Version == 3)
        return tools->WritePath(kWritePathM2, kFormM2);
    TrmArray<TmPathPointM1>& path = tools->m_PathM1;
    const INT n = path.GetSize();
    // Overrides the attributes set by the re-fit. With 4 entries, entry 1 gets 1 and entry 2 gets
    // 4; with 3 entries both positions coincide, and the second test leaves entry 1 at 1.
    if (n > 2)
        path.ElementAt(1).attribute = 1;
    if (n - 2 > 1)
        path.ElementAt(n - 2).attribute = n;
    return tools->WritePath(kWritePathM1, kFormM1);
}

// Makes no geometric test itself: it refuses whenever the pipe's end is linked and both objects
// open. S_FALSE, a success code, means there is nothing to refuse, so FAILED() is true just for
// the refusal, after the user has seen the warning.
HRESULT trmCmd_InsertNodeIntoPipe::RefuseUnreachableRest() {
    if (IsNullObjectId(endLinkId))
        return S_FALSE;
    PipePart pipe(gpTmObjManager->getObject(pipeId));
    PipePart part(gpTmObjManager->getObject(endLinkId));
    if (!pipe || !part)
        return S_FALSE;
    const TmObjectPart* own = pipe->platformPart();
    const TmObjectPart* joined = part->platformPart();
    TrmStringW message;
    message.Format(ResString(IDS_INSNODE_REST_CANNOT_REACH), pipe->name.GetString(), own ? own->number() : 0,
                   part->name.GetString(), joined ? joined->number() : 0);
    gpTmContext->showMessage(message, MB_ICONWARNING);
    return E_ACCESSDENIED;
}
