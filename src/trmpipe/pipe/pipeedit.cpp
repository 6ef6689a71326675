// Editing of a pipe's plan path by its grips: which part of the path a grip stands for, and the
// drag of a grip (or a new bend radius) that re-fits the bends around it. A refusal leaves the
// plan path exactly as it was.
#include <cmath>

#include "pipetools.h"
#include "route/pipeoptions.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr INT kGripEndOfBend = 0;
constexpr INT kGripMidStraight = 1;
constexpr INT kGripStartOfBend = 2;

TmGePoint3d PointOf(const TmPathPointM2& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

void SetPoint(TmPathPointM2& entry, const TmGePoint3d& p) {
    entry.x = p.x;
    entry.y = p.y;
    entry.z = p.z;
}

double PlanarAngle(const TmGePoint3d& from, const TmGePoint3d& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

// Planar angles of one direction: -pi and pi are the same.
bool SameDirectionAngle(double a, double b) {
    return std::fabs(std::remainder(a - b, 2 * kPi)) <= 1e-4;
}

TmGePoint3d AtPlanarAngle(const TmGePoint3d& from, double angle, double distance) {
    return from + TmGeVector3d(std::cos(angle), std::sin(angle), 0) * distance;
}

}  // namespace

HRESULT CManipulationTools::FindPathPoint(INT grip, INT& segment, INT& kind) {
    TrmArray<TmGePoint3d> grips;
    const HRESULT built = BuildGripPoints(grips);
    if (FAILED(built))
        ERRRET(built);
    if (grip < 0 || grip >= grips.GetSize())
        return E_INVALIDARG;
    const INT n = m_PlanPathM2.GetSize();
    if (n == 0)
        return E_NOTIMPL;
    const TmGePoint3d g = grips.GetData()[grip];
    const TmPathPointM2* e = m_PlanPathM2.GetData();
    for (INT i = 0; i + 1 < n; ++i) {
        const bool iBend = !IsEqualTol(e[i].radius, 0.0, 1e-4);
        const bool nextBend = !IsEqualTol(e[i + 1].radius, 0.0, 1e-4);
        if (PointsEqualTol(g, PointOf(e[i]), 1e-4)) {
            segment = iBend ? i - 1 : i;
            kind = iBend ? kGripStartOfBend : kGripEndOfBend;
            return S_OK;
        }
        if (PointsEqualTol(g, PointOf(e[i + 1]), 1e-4)) {
            segment = nextBend ? i : i + 1;
            kind = nextBend ? kGripStartOfBend : kGripEndOfBend;
            if (!nextBend && grip == grips.GetSize() - 1)
                segment = i + 2;
            return S_OK;
        }
        if (PointsEqualTol(g, MidPoint(PointOf(e[i]), PointOf(e[i + 1])), 1e-4)) {
            segment = i;
            kind = kGripMidStraight;
            return S_OK;
        }
    }
    return E_FAIL;
}

namespace {

struct EditLimits {
    double hs;
    double he;
};

EditLimits LimitsFor(const CManipulationTools& t, INT segment) {
    const INT n = t.m_PlanPathM2.GetSize();
    const PipeEnds& ends = t.m_Ends;
    EditLimits limits{t.m_MinStraight, t.m_MinStraight};
    const bool startPlanar = IsEqualTol(ends.startDir.z, 0.0, 1e-4);
    const bool endPlanar = IsEqualTol(ends.endDir.z, 0.0, 1e-4);
    if (segment == 0 && ends.startDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol))
        limits.hs = t.WeightedSum();
    else if (segment == 0 && startPlanar && !IsEqualTol(ends.startPoint.z, 0.0, 1e-4))
        limits.hs = t.WeightedSumPlus();
    const bool last = segment >= n - 2 || n == 6;
    if (last && ends.endDir.isParallelTo(TmGeVector3d::kZAxis, gPipeTol))
        limits.he = t.WeightedSum();
    else if (last && endPlanar && !IsEqualTol(ends.endPoint.z, 0.0, 1e-4))
        limits.he = t.WeightedSumPlus();
    return limits;
}

// The guide of a middle straight's midpoint p: at the mean planar angle of the directions away
// from the straight at both of its bends, turned by `turn`.
TmGePoint3d MiddleGuide(const TrmArray<TmPathPointM2>& plan, INT g, const TmGePoint3d& p, double turn) {
    const TmPathPointM2* e = plan.GetData();
    const double a = PointOf(e[g - 1]).distanceTo(PointOf(e[g - 2]));
    const double b = PointOf(e[g + 1]).distanceTo(PointOf(e[g + 2]));
    const double mean = (PlanarAngle(PointOf(e[g - 1]), PointOf(e[g - 2])) +
                         PlanarAngle(PointOf(e[g + 1]), PointOf(e[g + 2]))) / 2;
    return AtPlanarAngle(p, mean + turn, std::max(a, b));
}

// The grip point and the guide point whose direction it may move along.
bool GripAndGuide(const TrmArray<TmPathPointM2>& plan, INT g, INT kind, TmGePoint3d& p, TmGePoint3d& q) {
    const INT n = plan.GetSize();
    const TmPathPointM2* e = plan.GetData();
    if (kind == kGripEndOfBend) {
        // The last grip stands for the end of the last bend: it moves along the last straight.
        const INT at = g >= n - 1 ? n - 2 : g;
        p = PointOf(e[at]);
        q = PointOf(e[at + 1]);
        return true;
    }
    if (kind == kGripStartOfBend) {
        if (g + 1 >= n || g < 0)
            return false;
        p = PointOf(e[g + 1]);
        q = PointOf(e[g]);
        return true;
    }
    if (g < 2 || g + 2 >= n)
        return false;
    p = MidPoint(PointOf(e[g]), PointOf(e[g + 1]));
    q = MiddleGuide(plan, g, p, 0.0);
    return true;
}

}  // namespace

// One bend: the bend is re-fitted with the requested radius, or with the radius the drag of
// its tangent point gives, keeping both straights.
static HRESULT MoveOneBend(CManipulationTools& t, const TmGeVector3d& drag, const PathRadiusRequest* request,
                           const EditLimits& limits) {
    TmPathPointM2* e = t.m_PlanPathM2.GetData();
    const TmGePoint3d p0 = PointOf(e[0]), p1 = PointOf(e[1]), p2 = PointOf(e[2]), p3 = PointOf(e[3]);
    TmGePoint3d w;
    if (!IntersectLines(p0, p1, p2, p3, w, kIntersectLines))
        return 1;
    double radius = 0.0;
    if (request) {
        radius = request->radius;
    } else {
        // A drag along either straight towards the corner moves the bend's ends in (positive),
        // any other drag out. The sense is read from the directions: a drag along one straight
        // is square to the other, and a dot product that rounding tips above 0 there would
        // take a drag outwards for one inwards.
        const TmGeVector3d d1 = (p1 - p0).normal(), d2 = (p2 - p3).normal();
        const TmGeVector3d along = drag.isZeroLength() ? drag : drag.normal();
        double s = drag.length();
        if (!VectorsEqualTol(along, d1, 1e-4) && !VectorsEqualTol(along, d2, 1e-4))
            s = -s;
        const TmGePoint3d m1 = p1 + d1 * s, m2 = p2 + d2 * s;
        TmGeVector3d normal = (p0 - w).crossProduct(p3 - w).normal();
        TmGePoint3d centre;
        if (!IntersectLines(m1, m1 + TmGeVector3d(d1).rotateBy(kPi / 2, normal), m2,
                            m2 + TmGeVector3d(d2).rotateBy(kPi / 2, normal), centre, kIntersectLines))
            return 1;
        radius = m1.distanceTo(centre);
    }
    // The edit limit is diameter x RminToDn, without the half diameter and the scale of the
    // toolkit's own minimum bend radius.
    if (radius < gPipeOptions.RminToDn * t.m_Dn)
        return 1;
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(p0, w, p3, radius, arc))
        return 1;
    const TmGePoint3d t1 = arc.startPoint(), t2 = arc.endPoint();
    if (!VectorsEqualTol((t1 - p0).normal(), (p1 - p0).normal(), 1e-4) ||
        !VectorsEqualTol((t2 - p3).normal(), (p2 - p3).normal(), 1e-4))
        return 1;
    if (p0.distanceTo(t1) < limits.hs - 1e-4 || t2.distanceTo(p3) < limits.he - 1e-4)
        return 1;
    double sweep = arc.endAng() - arc.startAng();
    if (sweep > kPi)
        sweep = 2 * kPi - sweep;
    const TmGePoint3d c = arc.center();
    const double bulge = std::tan(sweep / 4);
    SetPoint(e[1], t1);
    e[1].radius = radius;
    e[1].cx = c.x, e[1].cy = c.y, e[1].cz = c.z;
    e[1].bulge = (t1 - p0).angleTo(c - p0, TmGeVector3d(0, 0, 1)) > kPi ? -bulge : bulge;
    SetPoint(e[2], t2);
    return S_OK;
}

namespace {

// The first entry of the six-entry group around the grip, and which entry takes the target.
bool GroupOf(INT g, INT kind, INT n, bool lastGrip, INT& v, INT& takes) {
    if (kind == kGripEndOfBend) {
        v = g < 4 ? g : (lastGrip ? g - 5 : g - 4);
        takes = g < 4 ? 0 : 4;
    } else if (kind == kGripMidStraight) {
        v = g - 2;
        takes = -1;
    } else {
        v = n - g < 6 ? g - 5 : g;
        takes = n - g < 6 ? 5 : 1;
    }
    return v >= 0 && v + 5 < n;
}

}  // namespace

// The middle straight of group v moved by the drag: its ends slide along the outer straights.
// In an S group it moves across the mean direction of its bends; in a C group the outer
// straights may not come to cross.
static bool MoveMiddleStraight(const CManipulationTools& t, INT g, const TmGePoint3d& p, const TmGePoint3d& target,
                               const TmGeVector3d& drag, TmGePoint3d (&group)[4]) {
    TmGePoint3d& pa = group[0];
    TmGePoint3d& pb = group[1];
    TmGePoint3d& pc = group[2];
    TmGePoint3d& pd = group[3];
    TrmArray<TmGePoint3d> four;
    for (const TmGePoint3d& q : group)
        four.Add(q);
    INT same = -1;
    if (TurnsSameWay(four, same) != S_OK)
        same = -1;
    TmGeVector3d m = target - p;
    if (same == 0) {
        const TmGeVector3d across = (MiddleGuide(t.m_PlanPathM2, g, p, kPi / 2) - p).normal();
        m = across * drag.dotProduct(across);
    }
    TmGePoint3d nb, nc, crossing;
    if (!IntersectLines(pb + m, pc + m, pa, pb, nb, kIntersectLines) ||
        !IntersectLines(pb + m, pc + m, pd, pc, nc, kIntersectLines))
        return false;
    if (same == 1 && IntersectLines(pa, nb, pd, nc, crossing, kIntersectSegments))
        return false;
    pb = nb;
    pc = nc;
    return true;
}

static HRESULT MoveInGroup(CManipulationTools& t, INT g, INT kind, bool lastGrip, const TmGePoint3d& p,
                           const TmGePoint3d& target, const TmGeVector3d& drag, const PathRadiusRequest* request,
                           const EditLimits& limits) {
    const INT n = t.m_PlanPathM2.GetSize();
    INT v = 0, takes = 0;
    if (!GroupOf(g, kind, n, lastGrip, v, takes))
        return 1;
    TmPathPointM2* e = t.m_PlanPathM2.GetData();
    TmGePoint3d group[4] = {PointOf(e[v]), PointOf(e[v + 1]), PointOf(e[v + 4]), PointOf(e[v + 5])};
    const double angleAB = PlanarAngle(group[0], group[1]), angleDC = PlanarAngle(group[3], group[2]);
    if (kind == kGripMidStraight) {
        if (!MoveMiddleStraight(t, g, p, target, drag, group))
            return 1;
    } else {
        const INT slot[] = {0, 1, -1, -1, 2, 3};
        group[slot[takes]] = target;
    }
    const TmGePoint3d &pa = group[0], &pb = group[1], &pc = group[2], &pd = group[3];
    if (!SameDirectionAngle(PlanarAngle(pa, pb), angleAB) || !SameDirectionAngle(PlanarAngle(pd, pc), angleDC))
        return 1;
    PipeEndPair block;
    block.startPoint = pa;
    block.startDir = (pb - pa).normal();
    block.endPoint = pd;
    block.endDir = (pc - pd).normal();
    block.startLength = std::max(limits.hs, pa.distanceTo(pb));
    block.endLength = std::max(limits.he, pc.distanceTo(pd));
    block.startRadius = request && request->which == 1 ? request->radius : double(e[v + 1].radius);
    block.endRadius = request && request->which == 2 ? request->radius : double(e[v + 3].radius);
    // The fit reads each bend's turning sense from its bulge sign, which a converted path lacks.
    TrmArray<TmPathPointM2> signedPlan = t.m_PlanPathM2;
    SignBulgesByTurn(signedPlan, t.m_PlaneNormal);
    block.startBulge = signedPlan.GetData()[v + 1].bulge;
    block.endBulge = signedPlan.GetData()[v + 3].bulge;
    TrmArray<TmPathPointM2> fit;
    if (t.FitTwoBends(block, fit))
        return 1;
    for (INT i = 0; i < 4; ++i)
        e[v + 1 + i] = fit.GetData()[i];
    t.m_SelIndex = v;
    return S_OK;
}

HRESULT CManipulationTools::MovePathPoint(INT grip, const TmGeVector3d& drag, const PathRadiusRequest* request) {
    INT g = 0, kind = 0;
    const HRESULT found = FindPathPoint(grip, g, kind);
    if (FAILED(found))
        ERRRET(found);
    TmGePoint3d p, q;
    if (!GripAndGuide(m_PlanPathM2, g, kind, p, q))
        return 1;
    TmGePoint3d target = p;
    if (!request) {
        ProjectPointOnRay(p, (q - p).normal(), p + drag, target);
        if (PointsEqualTol(target, q, 1e-4) || PointsEqualTol(target, p, 1e-4))
            return 1;
    }
    const EditLimits limits = LimitsFor(*this, g);
    if (kind != kGripMidStraight && q.distanceTo(target) < limits.hs &&
        (target - p).dotProduct(q - p) > 0)
        target = q + (p - q).normal() * limits.hs;
    if (m_PlanPathM2.GetSize() == 4)
        return MoveOneBend(*this, request ? TmGeVector3d() : target - p, request, limits);
    TrmArray<TmGePoint3d> grips;
    BuildGripPoints(grips);
    return MoveInGroup(*this, g, kind, grip == grips.GetSize() - 1, p, target, drag, request, limits);
}
