// Bend fitting and end chains of version-3 pipe paths: the pipe command's join of a straight to a
// port with one bend, which the refit of a joined end plans with too, two bends joining two pipe
// ends, the riser of a vertical end, the elbow and riser of a raised end, and the full path
// rebuilt from the plan path with these chains.
#include <cmath>
#include <utility>

#include "pipetools.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
// The bulge of a quarter bend: tan(90 degrees / 4).
const double kQuarterBulge = std::tan(kPi / 8);

bool InPlane(const TmGeVector3d& v) {
    return IsEqualTol(v.z, 0.0, 1e-4);
}

// Compares the whole vector and not just its direction, so it needs a unit vector: (0, 0, 2) is
// not accepted.
bool IsPlusZ(const TmGeVector3d& v) {
    return VectorsEqualTol(v, TmGeVector3d(0, 0, 1), 1e-4);
}

bool IsMinusZ(const TmGeVector3d& v) {
    return VectorsEqualTol(v, TmGeVector3d(0, 0, -1), 1e-4);
}

TmPathPointM2 Entry(const TmGePoint3d& p) {
    TmPathPointM2 entry;
    entry.x = p.x;
    entry.y = p.y;
    entry.z = p.z;
    return entry;
}

TmPathPointM2 ArcEntry(const TmGePoint3d& p, double radius, double bulge, const TmGePoint3d& centre) {
    TmPathPointM2 entry = Entry(p);
    entry.radius = radius;
    entry.bulge = bulge;
    entry.cx = centre.x;
    entry.cy = centre.y;
    entry.cz = centre.z;
    return entry;
}

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

// Turns a copy, so the caller's vector stays as it was.
TmGeVector3d Turned(const TmGeVector3d& v, double angle, const TmGeVector3d& axis) {
    return TmGeVector3d(v).rotateBy(angle, axis);
}

// The two bend circles of a fit and the quarter turn that leads from a radius to the running
// direction on the first one; `sense` is the first bulge's sign, which the turn carries as the
// centre does (without it a first bend turning clockwise would run backwards).
struct BendCircles {
    TmGePoint3d c1, c2;
    TmGeVector3d n1, n2;
    double turn = kPi / 2;
    double sense = 1;
};

// The signs cancel out: a negative s1 flips both the quarter turn and the factor, and turn2 makes
// up for s2 in the same way. Both centres therefore lie a plus 90 degree turn about -n1 or -n2
// from their straights, whatever the bulges. The side depends on the normals alone, which is why
// FitTwoBends must still compare it with the signs asked for.
BendCircles CirclesOf(const PipeEndPair& block, const TmGePoint3d& a1, const TmGePoint3d& b1, double s1,
                      double s2, bool same) {
    BendCircles c;
    c.turn = s1 > 0 ? kPi / 2 : -kPi / 2;
    c.sense = s1;
    c.n1 = ThreePointNormal(block.startPoint, a1, b1);
    c.n2 = ThreePointNormal(block.endPoint, b1, a1);
    const double turn2 = same ? (c.turn > 0 ? c.turn - kPi : c.turn + kPi) : c.turn;
    c.c1 = a1 + Turned(a1 - block.startPoint, c.turn, -c.n1).normal() * (s1 * block.startRadius);
    c.c2 = b1 - Turned(b1 - block.endPoint, turn2, -c.n2).normal() * (s2 * block.endRadius);
    return c;
}

// The tangent leaving the first circle in its running direction; the second wins a tie.
bool PickTangent(const BendCircles& c, const TmGeLineSeg3d& first, const TmGeLineSeg3d& second, TmGePoint3d& t1,
                 TmGePoint3d& t2) {
    bool found = false;
    for (const TmGeLineSeg3d* s : {&first, &second}) {
        // A line can touch the circle at this point and still leave it against the running
        // direction, so the direction is compared and not only the contact.
        const TmGeVector3d expected = Turned((s->startPoint() - c.c1).normal(), c.turn, -c.n1) * c.sense;
        if (VectorsEqualTol(s->direction(), expected, 1e-4)) {
            t1 = s->startPoint();
            t2 = s->endPoint();
            found = true;
        }
    }
    return found;
}

// The bulge is the tangent of a quarter of the sweep, so these limits admit bends from 1 to 359
// degrees, turning either way.
bool BulgeInRange(double bulge) {
    const double size = std::fabs(bulge);
    return size >= std::tan(0.25 * kDegree) && size <= std::tan(89.75 * kDegree);
}

}  // namespace

// Changes only the sign of a bulge, never its size. The first and last entries are left alone,
// since a bend needs a point before it to give the incoming direction and one after it to end at.
void SignBulgesByTurn(TrmArray<TmPathPointM2>& path, const TmGeVector3d& normal) {
    TmPathPointM2* e = path.GetData();
    for (INT i = 1; i + 1 < path.GetSize(); ++i) {
        TmPathPointM2& arc = e[i];
        if (arc.bulge == 0.0)
            continue;
        const TmGePoint3d previous = PointOf(e[i - 1]);
        const TmGePoint3d centre(arc.cx, arc.cy, arc.cz);
        // The centre on the left of the incoming direction, seen against the normal, means a
        // positive bulge. With normal +z, previous (0, 0) and bend start (10, 0), a centre at (10,
        // 5) gives about 27 degrees and plus; one at (10, -5) gives about 333 degrees and minus.
        const double sign = (PointOf(arc) - previous).angleTo(centre - previous, normal) < kPi ? 1 : -1;
        if (arc.bulge * sign < 0)
            arc.bulge = -arc.bulge;
    }
}

namespace {

// Both directions point from their end into the join. Opposite directions leave no corner to bend,
// equal ones need a half turn, and the rest get a fillet of the start radius at the corner where
// the two lines meet.
JoinFault LineArcLineJoin(const PipeEndPair& ends, double minStraight, TmGeCircArc3d& arc) {
    const TmGePoint3d& start = ends.startPoint;
    const TmGePoint3d& end = ends.endPoint;
    const TmGeVector3d& startDir = ends.startDir;
    const TmGeVector3d& endDir = ends.endDir;
    const double r = ends.startRadius;
    const double angle = startDir.angleTo(endDir);
    if (IsEqualTol(angle, kPi, 1e-4))
        return JoinFault::kImpossible;
    // In a half turn the gap between the parallel lines sets the bend's diameter; the start radius
    // is only the lower limit. With start (0, 0), end (50, 100), both directions +x and a least
    // straight of 40, the arc runs through (90, 0), (140, 50) and (90, 100) with radius 50.
    if (IsEqualTol(angle, 0.0, 1e-4)) {
        TmGePoint3d onRay;
        if (ProjectPointOnRay(start, startDir, end, onRay) && end.distanceTo(onRay) < 2 * r)
            return JoinFault::kBendTooTight;
        const TmGePoint3d o = end + endDir * minStraight;
        TmGePoint3d f;
        // The least straight is laid off at the end only, so an end lying behind the start is
        // refused here; otherwise the straight at the start could come out too short or run
        // backwards.
        if (!ProjectPointOnRay(start, startDir, o, f) || (end - start).dotProduct(startDir) < 0)
            return JoinFault::kUnbuilt;
        TmGe::ErrorCondition error = TmGe::kOk;
        arc.set(f, MidPoint(f, o) + startDir * (f.distanceTo(o) / 2), o, error);
        return error == TmGe::kOk ? JoinFault::kNone : JoinFault::kUnbuilt;
    }
    TmGePoint3d g;
    // The lines are intersected without limits, so the corner may fall behind an end; the dot
    // products demand that it lies ahead of both.
    if (!IntersectLines(start, start + startDir, end, end + endDir, g, kIntersectLines) ||
        (g - start).dotProduct(startDir) <= 0 || (g - end).dotProduct(endDir) <= 0 ||
        !FilletTangentPoints(start, g, end, r, arc))
        return JoinFault::kImpossible;
    return JoinFault::kNone;
}

}  // namespace

// On kTooShort the arc and both bend points are already filled in; on the earlier faults the bend
// points are not set.
JoinFault PlanLineArcLine(const PipeEndPair& ends, double minStraight, LineArcLine& join) {
    const JoinFault fault = LineArcLineJoin(ends, minStraight, join.arc);
    if (fault != JoinFault::kNone)
        return fault;
    join.bendStart = join.arc.startPoint();
    join.bendEnd = join.arc.endPoint();
    // The arc may run from either side, so its ends are put in path order: the bend start is the
    // one nearer the start point.
    if (ends.startPoint.distanceTo(join.bendEnd) < ends.startPoint.distanceTo(join.bendStart))
        std::swap(join.bendStart, join.bendEnd);
    // A straight measured again after a refit that kept it is not refused for the last bit.
    const double least = minStraight - 1e-4;
    if (ends.startPoint.distanceTo(join.bendStart) < least || join.bendEnd.distanceTo(ends.endPoint) < least)
        return JoinFault::kTooShort;
    return JoinFault::kNone;
}

TmPathPointM2 FilletArcEntry(const TmGeCircArc3d& arc, const TmGePoint3d& start, const TmGePoint3d& end,
                             const TmGeVector3d& n) {
    TmPathPointM2 entry = Entry(start);
    const TmGePoint3d centre = arc.center();
    double s = std::fabs(arc.endAng() - arc.startAng());
    // The angles may straddle zero, so the shorter way round is taken: 350 and 20 degrees differ
    // by 330, which becomes a sweep of 30. A bend of more than a half turn cannot be expressed
    // here.
    if (s > kPi)
        s = 2 * kPi - s;
    double bulge = std::tan(s / 4);
    if ((end - start).angleTo(centre - start, n) > kPi)
        bulge = -bulge;
    entry.bulge = bulge;
    entry.radius = arc.radius();
    entry.cx = centre.x, entry.cy = centre.y, entry.cz = centre.z;
    return entry;
}

// Returns true when the fit fails, the reverse of the usual sense. The block's bulges and the
// output are written only after the last check, so a failed fit leaves both untouched.
bool CManipulationTools::FitTwoBends(PipeEndPair& block, TrmArray<TmPathPointM2>& out) const {
    const bool kFailed = true;
    const TmGePoint3d& a = block.startPoint;
    const TmGePoint3d& e = block.endPoint;
    const double s1 = block.startBulge < 0 ? -1 : 1;
    const double s2 = block.endBulge < 0 ? -1 : 1;
    const bool same = s1 == s2;
    const TmGePoint3d a1 = a + block.startDir * block.startLength;
    const TmGePoint3d b1 = e + block.endDir * block.endLength;
    const BendCircles c = CirclesOf(block, a1, b1, s1, s2, same);
    TmGeLineSeg3d first, second;
    if (CircleTangents(c.c1, c.c2, c.n1, c.n2, block.startRadius, block.endRadius, same, first, second) != 0)
        return kFailed;
    TmGePoint3d t1, t2;
    if (!PickTangent(c, first, second, t1, t2))
        return kFailed;
    const TmGeVector3d reference = c.turn > 0 ? -c.n1 : c.n1;
    // When both bends turn the same way, the heading on the tangent must stop at least a degree
    // short of the final heading, or nothing is left for the second bend. For a total turn of 90
    // degrees, a first bend of 30 passes and one of 89.5 fails. Two bends of over a half turn each
    // pass a full circle, where the total wraps (200 + 200 reads as 40), so the test is skipped.
    if (same && !(std::fabs(block.startBulge) > 1 && std::fabs(block.endBulge) > 1)) {
        const double j = (a1 - a).angleTo(e - b1, reference);
        const double k = (a1 - a).angleTo(t2 - t1, reference);
        if (k > j - kDegree)
            return kFailed;
    }
    // The side on which the first centre really lies, seen against the plane normal. A fit whose
    // circles do not match the requested bulge signs is refused here.
    const double sense = (a1 - a).angleTo(c.c1 - a, m_PlaneNormal) > kPi ? -1 : 1;
    const double sense2 = same ? sense : -sense;
    if (s1 != sense || s2 != sense2)
        return kFailed;
    // Each sweep is measured about an axis flipped with its bend, so a clockwise bend also gives
    // its own sweep and not the rest of the circle.
    const TmGeVector3d axis1 = m_PlaneNormal * sense, axis2 = m_PlaneNormal * sense2;
    const double sweep1 = (a1 - c.c1).angleTo(t1 - c.c1, axis1);
    const double sweep2 = (t2 - c.c2).angleTo(b1 - c.c2, axis2);
    const double b1Bulge = std::fabs(std::tan(sweep1 / 4)) * sense;
    const double b2Bulge = std::fabs(std::tan(sweep2 / 4)) * sense2;
    // The tangent's heading, turned through the second sweep, must run into the end straight, or
    // the path would have a kink at b1.
    if (Turned((t2 - t1).normal(), sweep2, axis2).angleTo(e - b1) > 1e-4)
        return kFailed;
    if (!BulgeInRange(b1Bulge) || !BulgeInRange(b2Bulge))
        return kFailed;
    const double longest = std::max({a.distanceTo(a1), b1.distanceTo(e), t1.distanceTo(t2)});
    if (longest < m_MinStraight - 1e-4)
        return kFailed;
    block.startBulge = b1Bulge;
    block.endBulge = b2Bulge;
    out.RemoveAll();
    // The entries run from the first bend's start to the second one's end; the two pipe ends
    // themselves are not among them. Each bend is held by the entry at its start, and the next
    // entry closes it.
    out.Add(ArcEntry(a1, block.startRadius, b1Bulge, c.c1));
    out.Add(Entry(t1));
    out.Add(ArcEntry(t2, block.endRadius, b2Bulge, c.c2));
    out.Add(Entry(b1));
    return !kFailed;
}

// Leads a vertical end up, over and back to the plane z = 0 with three quarter bends, giving eight
// entries from start point to end point. Two ends out of the plane are refused with E_NOTIMPL.
HRESULT CManipulationTools::BuildRiser(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const {
    const TmGeVector3d v = block.startDir, w = block.endDir;
    const double l = m_MinStraight, r = m_MinBendRadius;
    out.RemoveAll();
    if (!InPlane(v) && InPlane(w)) {
        // With a start at height 0 going up, a straight of 50 and a radius of 30, e1 is at height
        // 160, the top run e2 to e3 at 190, e4 at 160 and e5 at 30. The last bend ends at height
        // 0, 140 from the start in plan.
        const TmGePoint3d e1 = block.startPoint + v * (2 * (l + r));
        const TmGePoint3d c1 = e1 - w * r;
        const TmGePoint3d e2 = c1 + v * r;
        const TmGePoint3d e3 = e2 - w * l;
        const TmGePoint3d c2 = e3 - v * r;
        const TmGePoint3d e4 = c2 - w * r;
        // Stops one radius short of the plane, so that the last quarter bend ends exactly on it.
        const TmGePoint3d e5 = e4 - v * (std::fabs(e4.z) - r);
        const TmGePoint3d c3 = e5 - w * r;
        // The first two bends curve the same way, over the top and down; the third curves back to
        // level and takes the opposite sign.
        const double g13 = IsMinusZ(v) ? kQuarterBulge : -kQuarterBulge;
        const double g5 = IsPlusZ(v) ? kQuarterBulge : -kQuarterBulge;
        out.Add(Entry(block.startPoint));
        out.Add(ArcEntry(e1, r, g13, c1));
        out.Add(Entry(e2));
        out.Add(ArcEntry(e3, r, g13, c2));
        out.Add(Entry(e4));
        out.Add(ArcEntry(e5, r, g5, c3));
        out.Add(Entry(c3 - v * r));
        out.Add(Entry(block.endPoint));
    } else if (InPlane(v)) {
        // The same shape for a vertical end, worked out backwards from the end point but added in
        // path order.
        const TmGePoint3d e6 = block.endPoint + w * (2 * (l + r));
        const TmGePoint3d c3 = e6 - v * r;
        const TmGePoint3d e5 = c3 + w * r;
        const TmGePoint3d e4 = e5 - v * l;
        const TmGePoint3d c2 = e4 - w * r;
        const TmGePoint3d e3 = c2 - v * r;
        const TmGePoint3d e2 = e3 - w * (std::fabs(e3.z) - r);
        const TmGePoint3d c1 = e2 - v * r;
        const double g1 = IsMinusZ(w) ? kQuarterBulge : -kQuarterBulge;
        const double g35 = IsPlusZ(w) ? kQuarterBulge : -kQuarterBulge;
        out.Add(Entry(block.startPoint));
        out.Add(ArcEntry(c1 - w * r, r, g1, c1));
        out.Add(Entry(e2));
        out.Add(ArcEntry(e3, r, g35, c2));
        out.Add(Entry(e4));
        out.Add(ArcEntry(e5, r, g35, c3));
        out.Add(Entry(e6));
        out.Add(Entry(block.endPoint));
    } else {
        return E_NOTIMPL;
    }
    return out.GetSize() == 8 ? S_OK : E_FAIL;
}

// One quarter bend between a level and a vertical direction, as four entries: lead-in, bend start,
// bend end, lead-out. From (0, 0, 200) with v = +x, w = +z, a straight of 50 and a radius of 30,
// they are (0, 0, 200), (50, 0, 200), (80, 0, 170) and (80, 0, 120).
HRESULT CManipulationTools::BuildElbow(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const {
    const TmGeVector3d v = block.startDir, w = block.endDir;
    const double l = m_MinStraight, r = m_MinBendRadius;
    out.RemoveAll();
    if (!InPlane(v) && !InPlane(w))
        return E_NOTIMPL;
    const bool up = InPlane(v) ? IsPlusZ(w) : IsPlusZ(v);
    const double g = up ? kQuarterBulge : -kQuarterBulge;
    if (InPlane(v)) {
        const TmGePoint3d e1 = block.startPoint + v * l;
        const TmGePoint3d c = e1 - w * r;
        const TmGePoint3d e2 = c + v * r;
        out.Add(Entry(block.startPoint));
        out.Add(ArcEntry(e1, r, g, c));
        out.Add(Entry(e2));
        out.Add(Entry(e2 - w * l));
    } else {
        const TmGePoint3d e2 = block.endPoint + w * l;
        const TmGePoint3d c = e2 - v * r;
        const TmGePoint3d e1 = c + w * r;
        out.Add(Entry(e1 - v * r));
        out.Add(ArcEntry(e1, r, g, c));
        out.Add(Entry(e2));
        out.Add(Entry(block.endPoint));
    }
    return out.GetSize() == 4 ? S_OK : E_FAIL;
}

HRESULT CManipulationTools::BuildRaisedEndRiser(const PipeEndPair& block, TrmArray<TmPathPointM2>& out) const {
    // The start is looked at first, so for a raised end the block's start point has to lie at
    // height 0, or the start is treated as the raised one.
    const bool raisedStart = !IsEqualTol(block.startPoint.z, 0.0, 1e-4);
    PipeEndPair elbowBlock = block;
    if (raisedStart)
        elbowBlock.endDir = TmGeVector3d(0, 0, block.startPoint.z > 0 ? 1 : -1);
    else
        elbowBlock.startDir = TmGeVector3d(0, 0, block.endPoint.z > 0 ? 1 : -1);
    TrmArray<TmPathPointM2> elbow, riser;
    HRESULT result = BuildElbow(elbowBlock, elbow);
    if (FAILED(result))
        ERRRET(result);
    const TmPathPointM2* e = elbow.GetData();
    PipeEndPair riserBlock = block;
    if (raisedStart) {
        riserBlock.startPoint = PointOf(e[2]);
        riserBlock.startDir = (PointOf(e[2]) - PointOf(e[3])).normal();
    } else {
        riserBlock.endPoint = PointOf(e[1]);
        riserBlock.endDir = (PointOf(e[0]) - PointOf(e[1])).normal();
    }
    result = BuildRiser(riserBlock, riser);
    if (FAILED(result))
        ERRRET(result);
    out.RemoveAll();
    if (raisedStart) {
        // The riser begins at the elbow's bend end, so its first entry is left out as a duplicate:
        // 3 + 7 gives the ten entries checked below.
        out.InsertAt(0, elbow, 0, 3);
        out.InsertAt(3, riser, 1, 7);
    } else {
        // Here the riser's last entry is left out, because the elbow's entry at the same point
        // carries the bend.
        out.InsertAt(0, riser, 0, 7);
        out.InsertAt(7, elbow, 1, 3);
    }
    return out.GetSize() == 10 ? S_OK : E_FAIL;
}

namespace {

bool IsRaised(const TmGeVector3d& direction, const TmGePoint3d& point) {
    return InPlane(direction) && !IsEqualTol(point.z, 0.0, 1e-4);
}

// The heading in plan only, so the two points must differ in x or y.
TmGeVector3d FlatDirection(const TmGePoint3d& from, const TmGePoint3d& to) {
    TmGePoint3d flat = to;
    flat.z = 0;
    TmGeVector3d direction = flat - from;
    direction.z = 0;
    return direction.normal();
}

}  // namespace

HRESULT CManipulationTools::BuildPathFromPlan() {
    const INT n = m_PlanPathM2.GetSize();
    // The value 1 is not a failure to FAILED, and the existing path is left as it was.
    if (n == 0)
        return 1;
    const TmPathPointM2* plan = m_PlanPathM2.GetData();
    m_PathM2.RemoveAll();
    TrmArray<TmPathPointM2> startChain, endChain;
    PipeEndPair block;
    block.startRadius = block.endRadius = m_MinBendRadius;
    block.startLength = block.endLength = m_MinStraight;
    block.startDir = m_Ends.startDir;
    block.startPoint = m_Ends.startPoint;
    // The chain runs to the plan point next to the end, or to the sole point when the plan has
    // just one.
    block.endPoint = PointOf(plan[n > 1 ? 1 : 0]);
    block.endDir = FlatDirection(block.endPoint, m_Ends.startPoint);
    HRESULT result = S_OK;
    if (m_Ends.startDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol)) {
        if (FAILED(result = BuildRiser(block, startChain)))
            ERRRET(result);
        // Drops the last entry, the neighbouring plan point, which the loop or the end part below
        // adds; keeping it would double the point. The raised chain is cut from ten to nine for
        // the same reason.
        startChain.SetSize(7);
    } else if (IsRaised(m_Ends.startDir, m_Ends.startPoint)) {
        if (FAILED(result = BuildRaisedEndRiser(block, startChain)))
            ERRRET(result);
        startChain.SetSize(9);
    }
    block.startPoint = PointOf(plan[n > 1 ? n - 2 : 0]);
    block.startDir = FlatDirection(block.startPoint, m_Ends.endPoint);
    block.endPoint = m_Ends.endPoint;
    block.endDir = m_Ends.endDir;
    if (m_Ends.endDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol)) {
        if (FAILED(result = BuildRiser(block, endChain)))
            ERRRET(result);
        // The first entry is the plan point before the end, which the path already holds by then.
        endChain.RemoveAt(0);
    } else if (IsRaised(m_Ends.endDir, m_Ends.endPoint)) {
        if (FAILED(result = BuildRaisedEndRiser(block, endChain)))
            ERRRET(result);
        endChain.RemoveAt(0);
    }
    if (startChain.GetSize() > 0)
        m_PathM2.InsertAt(0, startChain, 0, startChain.GetSize());
    else
        m_PathM2.Add(plan[0]);
    // Only inner plan points are copied, bends included; the outer two give way to a chain where
    // there is one.
    for (INT i = 1; i + 1 < n; ++i)
        m_PathM2.Add(plan[i]);
    if (endChain.GetSize() > 0)
        m_PathM2.InsertAt(m_PathM2.GetSize(), endChain, 0, endChain.GetSize());
    else if (n > 1)
        m_PathM2.Add(plan[n - 1]);
    return S_OK;
}
