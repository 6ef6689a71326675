// The rebuild of a pipe's path when one of its ends moves: the nearest bends are re-fitted so
// that the path stays a chain of straights and bends within the pipe's limits; on a version-3
// path the bend at the moved end is planned by the pipe command's own join. Every refusal
// returns before the record is written, so the record is left as it was.
#include <algorithm>

#include "pipetools.h"
#include "resource.h"
#include "route/routeobj.h"
#include "tmtyp/context.h"

namespace {

constexpr double kStraightRadius = 0.001;

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

void SetPoint(TmPathPointM2& entry, const TmGePoint3d& p) {
    entry.x = p.x;
    entry.y = p.y;
    entry.z = p.z;
}

bool Equal(const TmGeVector3d& a, const TmGeVector3d& b) {
    return VectorsEqualTol(a, b, 1e-4);
}

bool AlongZ(const TmGeVector3d& v) {
    return v.isParallelTo(TmGeVector3d::kZAxis, gPipeTol);
}

bool Raised(const TmGeVector3d& v, const TmGePoint3d& p) {
    return IsEqualTol(v.z, 0.0, 1e-4) && !IsEqualTol(p.z, 0.0, 1e-4);
}

bool BothEndsLinked(const ITmIfaceEB98CA4F& part) {
    const trmWorkIDArray& links = part.links;
    return links.GetSize() >= 2 && !IsNullObjectId(links.GetData()[0]) && !IsNullObjectId(links.GetData()[1]);
}

void ShowLimitsMessage() {
    TrmStringW text;
    LoadResString(text, IDS_GROW_LIMITS_FIRST);
    gpTmContext->showMessage(text);
}

}  // namespace

namespace {

// The tangent point of the bend at point i toward its neighbour j (the point itself when it
// has no bend).
TmGePoint3d TangentToward(const TrmArray<PathSectionRow>& rows, INT i, INT j) {
    const PathSectionRow* r = rows.GetData();
    if (r[i].radius <= kStraightRadius || i == 0 || i + 1 >= rows.GetSize())
        return r[i].point;
    TmGePoint3d out = r[i].point;
    MakeFilletArc(r[i - 1].point, r[i].point, r[i + 1].point, r[i].radius, j < i ? 1 : 2, out);
    return out;
}

}  // namespace

// Whether the stored path still keeps the pipe's limits; checked only when the diameter grew.
static bool KeepsLimits(const CManipulationTools& t) {
    const double l = t.m_MinStraight, r = t.m_MinBendRadius;
    if (t.m_Version == 3) {
        const INT n = t.m_PathM2.GetSize();
        const TmPathPointM2* e = t.m_PathM2.GetData();
        for (INT i = 0; i < n; ++i) {
            const bool bend = i % 2 == 1 && i != 0 && i != n - 1;
            if (bend ? e[i].radius < r - 1e-4 : e[i].radius > kStraightRadius + 1e-4)
                return false;
        }
        for (INT i = 1; i + 2 < n; ++i) {
            if (e[i].radius < kStraightRadius && PointOf(e[i]).distanceTo(PointOf(e[i + 1])) < l)
                return false;
        }
        return true;
    }
    const INT n = t.m_Rows.GetSize();
    const PathSectionRow* rows = t.m_Rows.GetData();
    for (INT i = 0; i < n; ++i) {
        const bool inner = i != 0 && i != n - 1;
        if (inner ? rows[i].radius < r : rows[i].radius > kStraightRadius)
            return false;
    }
    for (INT i = 1; i + 2 < n; ++i) {
        if (TangentToward(t.m_Rows, i, i + 1).distanceTo(TangentToward(t.m_Rows, i + 1, i)) < l)
            return false;
    }
    return true;
}

namespace {

// Moves the part's start: origin and X axis (Y re-derived when X changed).
void MoveStart(CManipulationTools& t, const TmGePoint3d& point, const TmGeVector3d& direction) {
    ITmIfaceEB98CA4F& part = *t.m_pObject;
    part.origin = point;
    if (!Equal(part.xAxis, direction))
        part.yAxis = direction.perpVector();
    part.xAxis = direction;
    t.InitCoordSystem();
}

}  // namespace

static HRESULT RebuildStraight(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d) {
    const PipeEnds& ends = t.m_Ends;
    const TmGeVector3d& own = kind == 1 ? ends.startDir : ends.endDir;
    const TmGePoint3d& other = kind == 1 ? ends.endPoint : ends.startPoint;
    if (!Equal(d, own) || p.distanceTo(other) < t.m_MinStraight)
        return E_NOTIMPL;
    // A straight stays one along its axis: where its other end keeps its place (joined too, or an
    // end only the start moves along with when it is plain), the moved end only slides along it.
    const bool otherStays = kind == 2 || t.m_EndKind != kEndPlain || BothEndsLinked(*t.m_pObject);
    if (otherStays && !PointsEqualTol(p + own * p.distanceTo(other), other, 1e-4))
        return E_NOTIMPL;
    const bool m2 = t.m_Version == 3;
    auto place = [&](INT index, const TmGePoint3d& point) {
        if (m2)
            SetPoint(t.m_PathM2.GetData()[index], point);
        else
            t.m_Points.GetData()[index] = point;
    };
    if (kind == 1) {
        const double length = ends.startPoint.distanceTo(ends.endPoint);
        t.m_pObject->origin = p;
        t.InitCoordSystem();
        place(0, p);
        if (t.m_EndKind == kEndPlain)
            place(1, p + d * length);
    } else {
        place(1, p);
    }
    return m2 ? t.WritePath(kWritePathM2, kFormM2) : t.WritePath(kWritePoints, kFormM1);
}

// A pipe joined at its start alone follows its part's move whole, its shape kept, as a straight one
// does: where the start keeps its direction and the far end is plain and joined to nothing.
static bool FollowsWhole(const CManipulationTools& t, INT kind, const TmGeVector3d& d) {
    const trmWorkIDArray& links = t.m_pObject->links;
    const bool startJoinedAlone =
        links.GetSize() > 0 && !IsNullObjectId(links.GetData()[0]) && !BothEndsLinked(*t.m_pObject);
    return kind == 1 && startJoinedAlone && t.m_EndKind == kEndPlain && Equal(d, t.m_Ends.startDir);
}

static HRESULT MoveWhole(CManipulationTools& t, const TmGePoint3d& p) {
    const TmGeVector3d shift = p - t.m_Ends.startPoint;
    for (INT i = 0; i < t.m_PathM2.GetSize(); ++i) {
        TmPathPointM2& e = t.m_PathM2.GetData()[i];
        e.x += shift.x, e.y += shift.y, e.z += shift.z;
        if (e.radius > 0)
            e.cx += shift.x, e.cy += shift.y, e.cz += shift.z;
    }
    for (INT i = 0; i < t.m_Points.GetSize(); ++i)
        t.m_Points.GetData()[i] += shift;
    for (INT i = 0; i < t.m_Rows.GetSize(); ++i)
        t.m_Rows.GetData()[i].point += shift;
    t.m_pObject->origin = p;
    t.InitCoordSystem();
    return t.m_Version == 3 ? t.WritePath(kWritePathM2, kFormM2) : t.WritePath(kWritePoints, kFormM1);
}

static HRESULT RebuildOneBendM1(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d) {
    TmGePoint3d* points = t.m_Points.GetData();
    const double r = t.m_Rows.GetData()[1].radius;
    TmGePoint3d p0 = points[0], p2 = points[2];
    if (kind == 1)
        p0 = p;
    else
        p2 = p;
    const TmGePoint3d& moved = kind == 1 ? p0 : p2;
    const TmGePoint3d& kept = kind == 1 ? p2 : p0;
    const TmGeVector3d keptDir = (points[1] - kept).normal();
    TmGePoint3d w;
    if (!IntersectLines(moved, moved + d, kept, kept + keptDir, w, kIntersectLines) ||
        !Equal((w - moved).normal(), d))
        return E_NOTIMPL;
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(p0, w, p2, r, arc))
        return E_NOTIMPL;
    TmGePoint3d u, v;
    MakeFilletArc(p0, w, p2, r, 1, u);
    MakeFilletArc(p0, w, p2, r, 2, v);
    if (p0.distanceTo(u) < t.m_MinStraight || v.distanceTo(p2) < t.m_MinStraight)
        return E_NOTIMPL;
    points[0] = p0;
    points[1] = w;
    points[2] = p2;
    if (kind == 1)
        MoveStart(t, p0, d);
    return t.WritePath(kWritePoints, kFormM1);
}

// The two bends at the moved end refitted as the pipe command's join fits them: the straight at
// the far end keeps its length and place, only the moved end's straight grows from the least
// straight, so the path depends on where the port is and not on the moves that led there. The
// pipe drawn to a port is thus what comes back when the port returns.
static bool RefitFromFarStraight(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d,
                                 INT first) {
    TmGePoint3d* g = t.m_Points.GetData() + first;
    const PathSectionRow* rows = t.m_Rows.GetData() + first;
    const INT farEnd = kind == 1 ? first + 3 : first, farCorner = kind == 1 ? first + 2 : first + 1;
    PipeEndPair pair;
    pair.startPoint = TangentToward(t.m_Rows, farEnd, farCorner);
    pair.startDir = (t.m_Rows.GetData()[farCorner].point - pair.startPoint).normal();
    pair.startLength = pair.startPoint.distanceTo(t.m_Rows.GetData()[farCorner].point);
    pair.startRadius = rows[kind == 1 ? 2 : 1].radius;
    pair.endPoint = p;
    pair.endDir = d;
    pair.endRadius = rows[kind == 1 ? 1 : 2].radius;
    INT pathKind = 0;
    if (pair.startLength < t.m_MinStraight || !pair.BuildPath(t.m_MinStraight, false, pathKind))
        return false;
    const TmGePoint3d corner = p + d * pair.endLength;
    if (corner.distanceTo(g[kind == 1 ? 2 : 1]) < t.m_MinStraight)
        return false;
    g[kind == 1 ? 0 : 3] = p;
    g[kind == 1 ? 1 : 2] = corner;
    return true;
}

static HRESULT RebuildTwoBendsM1(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d) {
    const INT n = t.m_Points.GetSize();
    const INT first = kind == 1 ? 0 : n - 4;
    if (RefitFromFarStraight(t, kind, p, d, first)) {
        if (kind == 1)
            MoveStart(t, p, d);
        return t.WritePath(kWritePoints, kFormM1);
    }
    // Where the far straight cannot stay, both straights grow from their current lengths.
    TmGePoint3d* g = t.m_Points.GetData() + first;
    const PathSectionRow* rows = t.m_Rows.GetData() + first;
    PipeEndPair pair;
    pair.startPoint = kind == 1 ? p : g[0];
    pair.startDir = kind == 1 ? d : (g[1] - g[0]).normal();
    pair.endPoint = kind == 2 ? p : g[3];
    pair.endDir = kind == 2 ? d : (g[2] - g[3]).normal();
    pair.startRadius = rows[1].radius;
    pair.endRadius = rows[2].radius;
    pair.startLength = std::max(t.m_MinStraight, g[0].distanceTo(g[1]));
    pair.endLength = std::max(t.m_MinStraight, g[2].distanceTo(g[3]));
    INT pathKind = 0;
    if (!pair.BuildPath(t.m_MinStraight, true, pathKind))
        return E_NOTIMPL;
    g[0] = pair.startPoint;
    g[1] = pair.startPoint + pair.startDir * pair.startLength;
    g[2] = pair.endPoint + pair.endDir * pair.endLength;
    g[3] = pair.endPoint;
    if (kind == 1)
        MoveStart(t, pair.startPoint, pair.startDir);
    return t.WritePath(kWritePoints, kFormM1);
}

namespace {

// Where a re-fitted group starts at a vertical or raised end on DWG-type hosts: the end's point
// in the plane, moved along the in-plane direction past the riser.
void AdjustForRiser(const CManipulationTools& t, INT kind, const TmGePoint3d& p, TmGePoint3d& point,
                    const TmGeVector3d& inPlane, bool start) {
    if (!IsDwgHost() || (kind == 1) != start)
        return;
    const TmGeVector3d& dir = start ? t.m_Ends.startDir : t.m_Ends.endDir;
    const TmGePoint3d& end = start ? t.m_Ends.startPoint : t.m_Ends.endPoint;
    double along = 0.0;
    if (AlongZ(dir))
        along = t.WeightedSum() - t.m_MinStraight;
    else if (Raised(dir, end))
        along = t.WeightedSumPlus() - t.m_MinStraight;
    else
        return;
    TmGePoint3d flat = p;
    flat.z = 0;
    point = flat + inPlane * along;
}

struct GroupEnds {
    TmGePoint3d a, b;
    TmGeVector3d da, db;
};

GroupEnds EndsOfGroup(const CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d, INT first,
                      INT last) {
    const TmPathPointM2* e = t.m_PathM2.GetData();
    GroupEnds g;
    g.a = kind == 1 ? p : PointOf(e[first]);
    g.da = kind == 1 ? d : (PointOf(e[first + 1]) - PointOf(e[first])).normal();
    g.b = kind == 2 ? p : PointOf(e[last]);
    g.db = kind == 2 ? d : (PointOf(e[last - 1]) - PointOf(e[last])).normal();
    if (kind == 1 && (AlongZ(t.m_Ends.startDir) || Raised(t.m_Ends.startDir, t.m_Ends.startPoint))) {
        g.da = (PointOf(e[first + 1]) - PointOf(e[first])).normal();
        AdjustForRiser(t, kind, p, g.a, g.da, true);
    }
    if (kind == 2 && (AlongZ(t.m_Ends.endDir) || Raised(t.m_Ends.endDir, t.m_Ends.endPoint))) {
        g.db = (PointOf(e[last - 1]) - PointOf(e[last])).normal();
        AdjustForRiser(t, kind, p, g.b, g.db, false);
    }
    return g;
}

// The bend at the moved end of the group `first`..`last`, planned anew by the pipe command's join:
// from the straight that leads into it, which keeps its start and its direction, to the group's
// end at its new place, so that the pipe takes the shape the command would draw there. False
// where the command would refuse the join.
struct EndBend {
    INT arc = 0;          // the entry where the bend begins, in path order
    TmPathPointM2 entry;  // that entry as planned
    TmGePoint3d after;    // where the bend ends, in path order
};

bool PlanEndBend(const CManipulationTools& t, INT kind, const GroupEnds& g, INT first, INT last, EndBend& bend) {
    const TmPathPointM2* e = t.m_PathM2.GetData();
    const bool atEnd = kind == 2;
    const TmGePoint3d from = PointOf(e[atEnd ? last - 3 : first + 3]);
    const TmGeVector3d along = PointOf(e[atEnd ? last - 2 : first + 2]) - from;
    if (along.isZeroLength(gPipeFineTol))
        return false;
    bend.arc = atEnd ? last - 2 : first + 1;
    PipeEndPair ends;
    ends.startPoint = from;
    ends.startDir = along.normal();
    ends.endPoint = atEnd ? g.b : g.a;
    ends.endDir = atEnd ? g.db : g.da;
    ends.startRadius = e[bend.arc].radius;
    LineArcLine join;
    if (PlanLineArcLine(ends, t.m_MinStraight, join) != JoinFault::kNone)
        return false;
    const TmGePoint3d& start = atEnd ? join.bendStart : join.bendEnd;
    bend.after = atEnd ? join.bendEnd : join.bendStart;
    bend.entry = FilletArcEntry(join.arc, start, bend.after, t.m_PlaneNormal);
    bend.entry.attribute = e[bend.arc].attribute;
    return true;
}

// The end chain at the moved end, replacing the stored chain's entries when it can be built.
void ReplaceRiser(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d,
                  const GroupEnds& g) {
    PipeEndPair block;
    const bool start = kind == 1;
    const TmGeVector3d& dir = start ? t.m_Ends.startDir : t.m_Ends.endDir;
    const TmGePoint3d& end = start ? t.m_Ends.startPoint : t.m_Ends.endPoint;
    if (start) {
        block.startDir = d;
        block.endDir = -g.da;
        block.startPoint = p;
        block.endPoint = g.a + g.da * t.m_MinStraight;
    } else {
        block.startDir = -g.db;
        block.endDir = d;
        block.startPoint = g.b + g.db * t.m_MinStraight;
        block.endPoint = p;
    }
    TrmArray<TmPathPointM2> chain;
    const bool vertical = AlongZ(dir);
    if (!vertical && !Raised(dir, end))
        return;
    const HRESULT built = vertical ? t.BuildRiser(block, chain) : t.BuildRaisedEndRiser(block, chain);
    if (FAILED(built))
        return;
    // The chain's entry where it meets the group (its last at a start, its first at an end) is
    // only a point on the straight the two share; the group's own entry there is the end of
    // the bend the group fitted, and is kept.
    const INT n = t.m_PathM2.GetSize();
    const INT count = chain.GetSize();
    for (INT i = start ? 0 : 1; i < (start ? count - 1 : count) && i < n; ++i)
        t.m_PathM2.GetData()[start ? i : n - count + i] = chain.GetData()[i];
}

}  // namespace

static HRESULT FinishM2(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d) {
    if (kind == 1)
        MoveStart(t, p, d);
    if (IsDwgHost()) {
        t.BuildPlanPath();
        t.BuildGraphics(0);
    }
    return t.WritePath(kWritePathM2, kFormM2);
}

// The one-bend re-fit of entries h..h+3. A vertical end keeps a longer straight beside its riser.
static HRESULT RebuildOneBendM2(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d,
                                INT h) {
    if (h + 3 >= t.m_PathM2.GetSize())
        return 1;
    const GroupEnds g = EndsOfGroup(t, kind, p, d, h, h + 3);
    EndBend bend;
    if (!PlanEndBend(t, kind, g, h, h + 3, bend))
        return E_NOTIMPL;
    const double l = t.m_MinStraight;
    const double before = AlongZ(t.m_Ends.startDir) ? t.WeightedSum() : l;
    const double after = AlongZ(t.m_Ends.endDir) ? t.WeightedSum() : l;
    if (g.a.distanceTo(PointOf(bend.entry)) < before - 1e-4 || bend.after.distanceTo(g.b) < after - 1e-4)
        return E_NOTIMPL;
    if (kind == 1)
        ReplaceRiser(t, kind, p, d, g);
    TmPathPointM2* e = t.m_PathM2.GetData();
    SetPoint(e[h], g.a);
    e[h + 1] = bend.entry;
    SetPoint(e[h + 2], bend.after);
    SetPoint(e[h + 3], g.b);
    if (kind == 2)
        ReplaceRiser(t, kind, p, d, g);
    return FinishM2(t, kind, p, d);
}

// The re-fit of the last two bends at the moved end (entries k..k+5): the bend at the other side
// keeps its place, as the command's join leaves the bends drawn before it.
static HRESULT RebuildTwoBendsM2(CManipulationTools& t, INT kind, const TmGePoint3d& p, const TmGeVector3d& d) {
    const INT n = t.m_PathM2.GetSize();
    INT k = kind == 1 ? 0 : n - 6;
    if (IsDwgHost() && kind == 1 && AlongZ(t.m_Ends.startDir))
        k = 6;
    else if (IsDwgHost() && kind == 2 && AlongZ(t.m_Ends.endDir))
        k = n - 12;
    else if (IsDwgHost() && kind == 1 && Raised(t.m_Ends.startDir, t.m_Ends.startPoint))
        k = 8;
    else if (IsDwgHost() && kind == 2 && Raised(t.m_Ends.endDir, t.m_Ends.endPoint))
        k = n - 14;
    if (k < 0 || k + 5 >= n)
        return 1;
    const GroupEnds g = EndsOfGroup(t, kind, p, d, k, k + 5);
    EndBend bend;
    if (!PlanEndBend(t, kind, g, k, k + 5, bend))
        return E_NOTIMPL;
    TmPathPointM2* e = t.m_PathM2.GetData();
    if (kind == 1 && (AlongZ(t.m_Ends.startDir) || Raised(t.m_Ends.startDir, t.m_Ends.startPoint)))
        ReplaceRiser(t, kind, p, d, g);
    else if (kind == 1)
        SetPoint(e[k], p);
    e[bend.arc] = bend.entry;
    SetPoint(e[bend.arc + 1], bend.after);
    if (kind == 2 && (AlongZ(t.m_Ends.endDir) || Raised(t.m_Ends.endDir, t.m_Ends.endPoint)))
        ReplaceRiser(t, kind, p, d, g);
    else if (kind == 2)
        SetPoint(e[k + 5], p);
    return FinishM2(t, kind, p, d);
}

// The group of a version-3 path to re-fit with one bend (its first entry), or -1 for a
// two-bend re-fit, or -2 when the path has no group that can be re-fitted.
static INT OneBendGroup(const CManipulationTools& t) {
    const INT n = t.m_PathM2.GetSize();
    const PipeEnds& ends = t.m_Ends;
    const bool startZ = AlongZ(ends.startDir), endZ = AlongZ(ends.endDir);
    const bool startRaised = Raised(ends.startDir, ends.startPoint), endRaised = Raised(ends.endDir, ends.endPoint);
    const INT s = (startZ ? 1 : 0) + (endZ ? 1 : 0);
    const INT r = (startRaised ? 1 : 0) + (endRaised ? 1 : 0);
    if (n == 4)
        return 0;
    if (n == 10 && s == 1)
        return startZ && !endZ ? 6 : 0;
    if (n == 16 && s == 2)
        return 6;
    if (n == 12 && r == 1)
        return IsEqualTol(ends.endPoint.z, 0.0, 1e-4) && !IsEqualTol(ends.startPoint.z, 0.0, 1e-4) ? 8 : 0;
    if (n == 20 && r == 2)
        return 8;
    return n > 5 ? -1 : -2;
}

// The bends next to the moved end refitted to its new place, the rest of the path kept.
static HRESULT RefitBends(CManipulationTools& t, INT n, INT kind, const TmGePoint3d& point,
                          const TmGeVector3d& direction) {
    if (t.m_Version != 3)
        return n == 3 ? RebuildOneBendM1(t, kind, point, direction) : RebuildTwoBendsM1(t, kind, point, direction);
    if (n > 3)
        SignBulgesByTurn(t.m_PathM2, t.m_PlaneNormal);
    const INT group = OneBendGroup(t);
    if (group == -2)
        return E_NOTIMPL;
    return group >= 0 ? RebuildOneBendM2(t, kind, point, direction, group)
                      : RebuildTwoBendsM2(t, kind, point, direction);
}

HRESULT CManipulationTools::RebuildPath(INT kind, const TmGePoint3d& point, const TmGeVector3d& direction) {
    if (kind != 1 && kind != 2)
        return E_INVALIDARG;
    const HRESULT read = ReadPath();
    if (FAILED(read))
        ERRRET(read);
    const INT n = m_Version == 3 ? m_PathM2.GetSize() : m_Version == 1 ? 0 : m_Points.GetSize();
    if (n == 0)
        return 1;
    if (n == 2)
        return RebuildStraight(*this, kind, point, direction);
    if (m_Dn > m_ObjectDn + 1e-4 && !KeepsLimits(*this)) {
        ShowLimitsMessage();
        return E_FAIL;
    }
    // A pipe free at its far end whose start keeps its direction goes along whole, its shape kept:
    // refitting its bends to the moved start would reshape a pipe nothing holds at the other end.
    if (FollowsWhole(*this, kind, direction))
        return MoveWhole(*this, point);
    return RefitBends(*this, n, kind, point, direction);
}
