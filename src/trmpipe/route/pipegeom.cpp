// The pipe path geometry helpers: intersections, fillets, tangents, turning senses and the
// two-bend path search between two pipe ends.
#include "pipegeom.h"

#include <cmath>

#include "pipeoptions.h"
#include "trmgeometry.h"
#include "tmtyp/parametricpart.h"

// Computes corner fillets, circle tangents and turning senses, and uses them to find a path with
// two bends between two pipe ends. BuildPath drives the search: it calls BendsFit again and again,
// which measures both corners with FilletTangentLength, places the bends with MakeFilletArc and
// raises the leg lengths until everything fits. TurnsSameWay then confirms that the longer legs
// did not change the shape of the path. Result conventions differ: bool helpers return true on
// success, INT helpers return 0, and TurnsSameWay returns 1 when no sense can be given. Angles are
// in radians.
TmGeTol gPipeTol(1e-4, 1e-4);
// The finer pair serves the intersection calls, while the coarser one above serves the parallel
// test in CircleTangents.
TmGeTol gPipeFineTol(1e-8, 1e-8);

namespace {

constexpr double kPi = 3.14159265358979323846;

double MinFilletAngle() {
    // Read from the options at each call, so a changed setting applies to the next check.
    return gPipeOptions.minFilletAngle;
}

// The angle lies between the two legs at a corner, so pi is a straight run and 0 a full reversal.
// With a minimum of 0.1, angles from 0.1 to about 3.04 are accepted.
bool IsBendableAngle(double angle) {
    return angle >= MinFilletAngle() && angle <= kPi - MinFilletAngle();
}

}  // namespace

// The mode decides whether a crossing outside the given points counts. An unknown mode returns
// false and leaves out untouched.
bool IntersectLines(const TmGePoint3d& a1, const TmGePoint3d& a2, const TmGePoint3d& b1, const TmGePoint3d& b2,
                    TmGePoint3d& out, INT mode) {
    if (mode == kIntersectLines)
        return TmGeLine3d(a1, a2).intersectWith(TmGeLine3d(b1, b2), out, gPipeFineTol);
    if (mode == kIntersectSegments)
        return TmGeLineSeg3d(a1, a2).intersectWith(TmGeLineSeg3d(b1, b2), out, gPipeFineTol);
    return false;
}

// The direction must have length 1, because it is multiplied by the projected distance. From the
// origin along x, the point (3, 4, 0) has length 5 and cosine 0.6, which gives (3, 0, 0). A point
// behind the origin gives a negative distance and so a foot behind it.
bool ProjectPointOnRay(const TmGePoint3d& origin, const TmGeVector3d& direction, const TmGePoint3d& point,
                       TmGePoint3d& out) {
    const TmGeVector3d toPoint = point - origin;
    out = origin + direction * (toPoint.length() * std::cos(direction.angleTo(toPoint)));
    return true;
}

bool IntersectCircleWithLine(const TmGeCircArc3d& circle, bool nearFirst, const TmGePoint3d& a,
                             const TmGePoint3d& b, TmGePoint3d& out, INT mode) {
    int count = 0;
    TmGePoint3d i1, i2;
    if (mode == kIntersectLines) {
        // In line mode an arc is completed to its full circle, while segment mode below tests the
        // arc as given, so hits on its missing part do not count there.
        const TmGeCircArc3d full(circle.center(), circle.normal(), circle.radius());
        full.intersectWith(TmGeLine3d(a, b), count, i1, i2, gPipeFineTol);
    } else if (mode == kIntersectSegments) {
        circle.intersectWith(TmGeLineSeg3d(a, b), count, i1, i2, gPipeFineTol);
    } else {
        return false;
    }
    if (count == 1)
        out = i1;
    if (count == 2) {
        // Of two hits the one nearer to a or b is taken, as nearFirst says. With no hit, out is
        // not written.
        const TmGePoint3d& reference = nearFirst ? a : b;
        out = reference.distanceTo(i1) < reference.distanceTo(i2) ? i1 : i2;
    }
    return count == 1 || count == 2;
}

// Gives the leg length a bend needs: radius times the cotangent of half the angle, plus the
// offset. For a right angle, radius 50 and offset 10 this is 60, and both legs must be at least
// that long.
bool FilletTangentLength(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius,
                         double offset, double& length) {
    const TmGeVector3d u1 = (p0 - p1).normal();
    const TmGeVector3d u2 = (p2 - p1).normal();
    const double angle = u1.angleTo(u2);
    const double s = std::sin(angle / 2);
    // Here length is not written. BendsFit relies on this: its value stays 0 for a corner that
    // cannot be bent at all.
    if (IsEqualTol(s, 0.0, 1e-4) || !IsBendableAngle(angle))
        return false;
    length = std::fabs(std::cos(angle / 2)) * radius / std::fabs(s) + offset;
    // When a leg is too short the result is false, but length already holds the needed value, and
    // BendsFit uses it to lengthen the leg.
    return length <= std::min(p0.distanceTo(p1), p2.distanceTo(p1));
}

// Builds the fillet arc from three points: the tangent point on each leg and the arc's middle on
// the bisector. The arc starts on the p0 side and ends on the p2 side.
bool FilletTangentPoints(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius,
                         TmGeCircArc3d& arc) {
    if (radius <= 1e-4 + 1e-5)
        return false;
    const TmGeVector3d a = p0 - p1;
    const TmGeVector3d b = p2 - p1;
    const double angle = a.angleTo(b);
    if (IsEqualTol(angle, 0.0, 1e-5) || IsEqualTol(angle, kPi, 1e-5))
        return false;
    const double t = radius * std::cos(angle / 2) / std::sin(angle / 2);
    // A leg may be short by up to 1e-5, so a leg exactly as long as the tangent length is not lost
    // to rounding.
    if (a.length() < t - 1e-5 || b.length() < t - 1e-5)
        return false;
    const TmGePoint3d t1 = p1 + a.normal() * t;
    const TmGePoint3d t2 = p1 + b.normal() * t;
    // The arc's middle lies radius / sin(angle / 2) - radius from the corner. For a right angle
    // and radius 50 that is 70.71 - 50 = 20.71, with the tangent points 50 along each leg.
    const TmGePoint3d middle = p1 + (MidPoint(t1, t2) - p1).normal() * (radius / std::sin(angle / 2) - radius);
    TmGe::ErrorCondition error = TmGe::kOk;
    arc.set(t1, middle, t2, error);
    return error == TmGe::kOk;
}

// Returns one tangent point of the fillet, not the arc: selector 1 gives the one nearer p0,
// selector 2 the one nearer p2. BendsFit calls it after FilletTangentLength has accepted both
// corners.
INT MakeFilletArc(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius, INT selector,
                  TmGePoint3d& out) {
    if (selector != 1 && selector != 2)
        return -1;
    TmGeCircArc3d arc;
    FilletTangentPoints(p0, p1, p2, radius, arc);
    const TmGePoint3d start = arc.startPoint();
    const TmGePoint3d end = arc.endPoint();
    const TmGePoint3d& reference = selector == 1 ? p0 : p2;
    out = reference.distanceTo(start) < reference.distanceTo(end) ? start : end;
    return 0;
}

// Reports the first corner that cannot be bent, or -1 when all pass. The first and last points are
// no corners, so a path of fewer than three points passes.
bool CheckCornerAngles(const TrmArray<TmGePoint3d>& path, INT& index) {
    const TmGePoint3d* p = path.GetData();
    for (INT i = 1; i + 1 < path.GetSize(); ++i) {
        if (!IsBendableAngle((p[i - 1] - p[i]).angleTo(p[i + 1] - p[i]))) {
            index = i;
            return false;
        }
    }
    index = -1;
    return true;
}

bool ArcMatchesBulge(const TmGePoint3d& p, const TmGePoint3d& q, double bulge, const TmGeCircArc3d& arc) {
    const TmGePoint3d s = arc.startPoint();
    const TmGePoint3d e = arc.endPoint();
    // A bulge is the tangent of a quarter of the arc's angle: about 0.414 for a quarter circle and
    // 1 for a half circle. Only the size is compared here, not the sign.
    const double b = std::fabs(std::tan((arc.endAng() - arc.startAng()) / 4));
    if (!IsEqualTol(b, std::fabs(bulge), 1e-4))
        return false;
    // The arc may run from p to q or from q to p, as its own direction need not match the path's.
    const bool forward = PointsEqualTol(p, s, 1e-4) && PointsEqualTol(q, e, 1e-4);
    const bool backward = PointsEqualTol(p, e, 1e-4) && PointsEqualTol(q, s, 1e-4);
    if (!forward && !backward)
        return false;
    if (!IsEqualTol(b, 1.0, 1e-4))
        return true;
    // A half circle runs either way between the same points: the bulge's sign decides.
    return (bulge > 0 && forward) || (bulge < 0 && backward);
}

// Finds the tangent points with the circle over the line from centre to p, since the angle on it
// is a right angle. For radius 3 and p at distance 5 on the x axis they are (1.8, 2.4) and (1.8,
// -2.4). A point on or inside the circle gives 1.
INT TangentPointsFromPoint(const TmGeCircArc3d& circle, const TmGePoint3d& p, TmGePoint3d& t1, TmGePoint3d& t2) {
    const double d = circle.center().distanceTo(p);
    if (d <= circle.radius())
        return 1;
    const TmGeCircArc3d thales(p + (circle.center() - p) * 0.5, circle.normal(), d / 2);
    // The input may be an arc, and a tangent point can lie on its missing part, so the full circle
    // is used.
    const TmGeCircArc3d full(circle.center(), circle.normal(), circle.radius());
    int count = 0;
    full.intersectWith(thales, count, t1, t2, gPipeFineTol);
    return count == 2 ? 0 : 1;
}

namespace {

// The two crossing tangents: through the circle about c1 with radius r1 + r2 seen from c2.
INT CrossingTangents(const TmGePoint3d& c1, const TmGePoint3d& c2, const TmGeVector3d& n1, double r1, double r2,
                     TmGeLineSeg3d& seg1, TmGeLineSeg3d& seg2) {
    TmGePoint3d t, t2;
    if (TangentPointsFromPoint(TmGeCircArc3d(c1, n1, r1 + r2), c2, t, t2) != 0)
        return 1;
    const TmGeVector3d u = (t - c1).normal();
    const TmGeVector3d v = (t2 - c1).normal();
    // Each tangent is moved back parallel from the enlarged circle. With radii 2 and 1 and centres
    // 5 apart on x, u is (0.6, 0.8) and the segment runs from (1.2, 1.6) to (4.4, -0.8), at right
    // angles to u.
    seg1.set(c1 + u * r1, c2 - u * r2);
    seg2.set(c1 + v * r1, c2 - v * r2);
    return 0;
}

// The two points where the line across the centre (perpendicular to `along`) meets the circle.
bool AcrossCircle(const TmGePoint3d& c, const TmGeVector3d& n, double r, const TmGeVector3d& along,
                  TmGePoint3d& a, TmGePoint3d& b) {
    const TmGeVector3d w = TmGeVector3d(along).rotateBy(kPi / 2, n);
    int count = 0;
    // The segment reaches 1 beyond the circle on both sides, so its ends do not fall on the circle
    // itself.
    TmGeCircArc3d(c, n, r).intersectWith(TmGeLineSeg3d(c + w * (r + 1), c - w * (r + 1)), count, a, b,
                                         gPipeFineTol);
    return count == 2;
}

INT EqualOuterTangents(const TmGePoint3d& c1, const TmGePoint3d& c2, const TmGeVector3d& n1,
                       const TmGeVector3d& n2, double r1, double r2, TmGeLineSeg3d& seg1, TmGeLineSeg3d& seg2) {
    const TmGeVector3d along = (c2 - c1).normal();
    TmGePoint3d a, a2, b, b2;
    if (!AcrossCircle(c1, n1, r1, along, a, a2) || !AcrossCircle(c2, n2, r2, along, b, b2))
        return 1;
    // The order of the two hits on each circle is not fixed, and opposite normals turn the line
    // round as well. If a to b does not run along the centre line, b lies on the other side and
    // the partners are swapped.
    if (VectorsEqualTol((b - a).normal(), along, 1e-4)) {
        seg1.set(a, b);
        seg2.set(a2, b2);
    } else {
        seg1.set(a, b2);
        seg2.set(a2, b);
    }
    return 0;
}

// Reduces the larger circle by the smaller radius and takes the tangents from the other centre.
// With radii 4 and 1 and centres 5 apart on x, u is (0.6, 0.8) and the segment runs from (2.4,
// 3.2) to (5.6, 0.8). Both segments start on the first circle, whichever is larger.
INT UnequalOuterTangents(const TmGePoint3d& c1, const TmGePoint3d& c2, const TmGeVector3d& n1,
                         const TmGeVector3d& n2, double r1, double r2, TmGeLineSeg3d& seg1, TmGeLineSeg3d& seg2) {
    TmGePoint3d t, t2;
    TmGeVector3d u, v;
    if (r1 > r2) {
        if (TangentPointsFromPoint(TmGeCircArc3d(c1, n1, r1 - r2), c2, t, t2) != 0)
            return 1;
        u = (t - c1).normal();
        v = (t2 - c1).normal();
    } else {
        if (TangentPointsFromPoint(TmGeCircArc3d(c2, n2, r2 - r1), c1, t, t2) != 0)
            return 1;
        u = (t - c2).normal();
        v = (t2 - c2).normal();
    }
    seg1.set(c1 + u * r1, c2 + u * r2);
    seg2.set(c1 + v * r1, c2 + v * r2);
    return 0;
}

}  // namespace

// Crossing tangents need circles that lie apart, outer ones only that neither circle lies inside
// the other. With radii 4 and 1, crossing tangents exist beyond a centre distance of 5 and outer
// ones beyond 3. Any other case returns 1.
INT CircleTangents(const TmGePoint3d& c1, const TmGePoint3d& c2, const TmGeVector3d& n1, const TmGeVector3d& n2,
                   double r1, double r2, bool outer, TmGeLineSeg3d& seg1, TmGeLineSeg3d& seg2) {
    if (!n1.isParallelTo(n2, gPipeTol))
        return 1;
    const double d = c1.distanceTo(c2);
    const double rmax = std::max(r1, r2);
    const double rmin = std::min(r1, r2);
    if (!outer)
        return d > r1 + r2 ? CrossingTangents(c1, c2, n1, r1, r2, seg1, seg2) : 1;
    if (d <= rmax - rmin)
        return 1;
    // Equal radii are handled apart because the reduced circle of the general method would shrink
    // to a point.
    if (IsEqualTol(r1, r2, 1e-4))
        return EqualOuterTangents(c1, c2, n1, n2, r1, r2, seg1, seg2);
    return UnequalOuterTangents(c1, c2, n1, n2, r1, r2, seg1, seg2);
}

namespace {

// The turning angles e (from s1 to s2) and f (from s2 to s3) of a path of four points, both
// measured about one axis: the common plane normal, or the mean of the two turn normals.
void TurningAngles(const TmGePoint3d* p, double& e, double& f) {
    TmGeVector3d s1 = p[1] - p[0], s2 = p[2] - p[1], s3 = p[3] - p[2];
    const TmGeVector3d q1 = (p[0] - p[1]).crossProduct(p[2] - p[1]).normal();
    const TmGeVector3d q2 = (p[1] - p[2]).crossProduct(p[3] - p[2]).normal();
    const double d = q1.angleTo(q2);
    TmGeVector3d axis = q1;
    if (!IsEqualTol(d, 0.0, 1e-4) && !IsEqualTol(d, kPi, 1e-4)) {
        // For a path that is not flat, the axis lies half way between the two corner normals, and
        // the points are projected onto the plane across it. Both turns can then be measured about
        // the same axis.
        axis = TmGeVector3d(q1).rotateBy(d / 2, q1.crossProduct(q2));
        const TmGePlane plane(p[0], axis);
        TmGePoint3d r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = p[i] - axis * plane.signedDistanceTo(p[i]);
        s1 = r[1] - r[0];
        s2 = r[2] - r[1];
        s3 = r[3] - r[2];
    }
    // Angles about the axis can exceed pi, which is how a turn the other way shows. TurnsSameWay
    // depends on this range.
    e = s1.angleTo(s2, axis);
    f = s2.angleTo(s3, axis);
}

bool NearAngle(double angle, double value) {
    return IsEqualTol(angle, value, 1e-4);
}

}  // namespace

// Sets same to 1 for a U shape and 0 for a Z shape. The path (0,0), (1,0), (1,1), (0,1) gives 3/2
// pi at both corners, so 1; ending at (2,1) instead gives 3/2 pi and 1/2 pi, so 0. A corner
// without a turn, or two reversals, returns 1 and leaves same untouched.
HRESULT TurnsSameWay(const TrmArray<TmGePoint3d>& points, INT& same) {
    if (points.GetSize() != 4)
        return E_INVALIDARG;
    double e = 0.0, f = 0.0;
    TurningAngles(points.GetData(), e, f);
    if (NearAngle(e, 0.0) || NearAngle(f, 0.0) || (NearAngle(e, kPi) && NearAngle(f, kPi)))
        return 1;
    same = (e > kPi && f > kPi) || (e < kPi && f < kPi) ? 1 : 0;
    return S_OK;
}

namespace {

HRESULT TurningSense(const TmGePoint3d& a, const TmGePoint3d& b, const TmGePoint3d& c, const TmGePoint3d& d,
                     INT& same) {
    TrmArray<TmGePoint3d> points;
    for (const TmGePoint3d* p : {&a, &b, &c, &d})
        points.Add(*p);
    return TurnsSameWay(points, same);
}

}  // namespace

// One pass of the search: whether both bends fit with the straights at least x long; lengths
// are raised where a bend does not fit.
static bool BendsFit(PipeEndPair& pair, double x, bool adjustStart, INT pass, double factor, bool& grow) {
    // The path is p0, p1, p2, p3, with the corners at the ends of the two legs. The directions
    // should be unit vectors so that the stored lengths are true distances.
    const TmGePoint3d p0 = pair.startPoint;
    const TmGePoint3d p1 = p0 + pair.startDir * pair.startLength;
    const TmGePoint3d p3 = pair.endPoint;
    const TmGePoint3d p2 = p3 + pair.endDir * pair.endLength;
    double ts = 0.0, te = 0.0;
    const bool okS = FilletTangentLength(p0, p1, p2, pair.startRadius, x, ts);
    // The leg is set to the needed length plus a share of x: with x 10, factor 0.1 and a need of
    // 61, it becomes 62.
    if (!okS && adjustStart)
        pair.startLength = factor * x + ts;
    const bool okE = FilletTangentLength(p3, p2, p1, pair.endRadius, x, te);
    // From pass 51 the end leg is also reset when only the start corner fails, which moves p2 and
    // so changes the angle at the start corner.
    if (!okE || (pass > 50 && !okS))
        pair.endLength = factor * x + te;
    // With a false result, grow tells the caller what to do: false means the failing corner was
    // dealt with here, true means that the caller must lengthen the legs.
    grow = false;
    if (!okS || !okE)
        return false;
    TmGePoint3d t1, t2, u1, u2;
    MakeFilletArc(p0, p1, p2, pair.startRadius, 2, t1);
    MakeFilletArc(p1, p2, p3, pair.endRadius, 1, t2);
    // The straight between the bends must keep the direction from p1 to p2, otherwise the bends
    // overlap, and it must be at least x long.
    grow = (t2 - t1).normal().angleTo((p2 - p1).normal()) > 1e-4 || t1.distanceTo(t2) < x;
    if (grow)
        return false;
    MakeFilletArc(p0, p1, p2, pair.startRadius, 1, u1);
    MakeFilletArc(p1, p2, p3, pair.endRadius, 2, u2);
    // The straights from each pipe end to its bend must be at least x long as well.
    grow = p0.distanceTo(u1) < x || p3.distanceTo(u2) < x;
    return !grow;
}

// On entry kind 0 permits a direct straight; on exit 1 means that straight and 3 the path with two
// bends. The leg lengths in the pair are both the starting values and the result.
bool PipeEndPair::BuildPath(double x, bool adjustStart, INT& kind) {
    INT kind0 = 0;
    const HRESULT sense = TurningSense(startPoint, startPoint + startDir * x, endPoint + endDir * x, endPoint, kind0);
    if (sense != S_OK) {
        const double gap = startPoint.distanceTo(endPoint);
        // Without a turning sense the ends are accepted only if they look at each other along one
        // line, so that a single straight joins them.
        const bool facing = IsEqualTol(startDir.angleTo(endDir), kPi, 1e-4) &&
                            PointsEqualTol(startPoint + startDir * gap, endPoint, 1e-4);
        if (kind != 0 || !facing)
            return false;
        kind = 1;
        return true;
    }
    kind = 3;
    // A length of 0 means not set, and the search then starts from x. Other lengths are kept as
    // the starting point.
    if (IsEqualTol(startLength, 0.0, 1e-4))
        startLength = x;
    if (IsEqualTol(endLength, 0.0, 1e-4))
        endLength = x;
    double factor = 0.1;
    bool fitted = false;
    for (INT pass = 1; pass < 100 && !fitted;) {
        bool grow = false;
        fitted = BendsFit(*this, x, adjustStart, pass, factor, grow);
        ++pass;
        if (fitted)
            break;
        if (grow) {
            if (adjustStart)
                startLength += x;
            endLength += x;
            continue;
        }
        static constexpr double kFactors[] = {1, 5, 10, 50, 100};
        // The pass number is already raised here, so the next try uses the new factor: 1 at pass
        // 50, 5 at 60, 10 at 70, 50 at 80 and 100 at 90. A pass that ends with grow skips this
        // step and keeps the old factor.
        if (pass % 10 == 0 && pass >= 50 && pass <= 90)
            factor = kFactors[(pass - 50) / 10];
    }
    if (!fitted)
        return false;
    // The turning sense uses the start length at both ends, as the stored paths were checked.
    INT finalSense = -1;
    TurningSense(startPoint, startPoint + startDir * startLength, endPoint + endDir * startLength, endPoint,
                 finalSense);
    // The final sense starts at -1, so a path whose sense cannot be told any more matches neither
    // 0 nor 1 and is refused.
    return finalSense == kind0;
}

// Compares axis by axis, not by distance: with tolerance 0.0001, points 0.00009 apart on all three
// axes are equal, although their distance is about 0.00016.
bool PointsEqualTol(const TmGePoint3d& p, const TmGePoint3d& q, double tolerance) {
    return IsEqualTol(p.x, q.x, tolerance) && IsEqualTol(p.y, q.y, tolerance) && IsEqualTol(p.z, q.z, tolerance);
}

// Length counts as well as direction, so vectors must be normalised first when only the direction
// matters.
bool VectorsEqualTol(const TmGeVector3d& u, const TmGeVector3d& v, double tolerance) {
    return IsEqualTol(u.x, v.x, tolerance) && IsEqualTol(u.y, v.y, tolerance) && IsEqualTol(u.z, v.z, tolerance);
}

// Compares the directions seen from the origin in the xy plane, ignoring z and distance: from (0,
// 0), the points (1, 1) and (5, 5) have the same direction.
bool DifferentPlanarDirection(const TmGePoint3d& p, const TmGePoint3d& q, const TmGePoint3d& origin) {
    const double a = std::atan2(p.y - origin.y, p.x - origin.x);
    const double b = std::atan2(q.y - origin.y, q.x - origin.x);
    return std::fabs(a - b) > 1e-4;
}

// Collects each id once, the second of an entry before the first. Entries (A, B) and (B, C) with A
// excluded give B, C. The exclude list is taken by value, so clearing out does not empty it even
// if the caller passes the same array for both.
HRESULT CollectEntryIds(const TrmArray<TmPartEntry>& entries, TrmArray<trmWorkID> exclude,
                        TrmArray<trmWorkID>& out) {
    out.RemoveAll();
    for (INT i = 0; i < entries.GetSize(); ++i) {
        const TmPartEntry& entry = entries.GetData()[i];
        for (const trmWorkID* id : {&entry.second, &entry.first}) {
            if (!exclude.Contains(*id) && !out.Contains(*id))
                out.Add(*id);
        }
    }
    return S_OK;
}
