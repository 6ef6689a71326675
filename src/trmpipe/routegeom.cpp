// Plane geometry of the route editing: intersections, fillets and tangents.
#include "routegeom.h"

#include <cmath>

namespace routegeom {

namespace {

// In IntersectLines this bounds two things: the gap between the lines, scaled by the longer leg,
// and the overshoot of a segment's end as a fraction of its length.
constexpr double kFineTolerance = 1e-8;
constexpr double kMinFilletAngle = kPi / 180.0;

// The parameters of the closest points of two lines; false for parallel lines.
bool ClosestParameters(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q, const TmGeVector3d& v,
                       double& s, double& t) {
    // Setting the derivative of the squared distance to zero for s and t gives two linear
    // equations; a, b, c, d and e are their coefficients.
    const TmGeVector3d w = p - q;
    const double a = u.dotProduct(u), b = u.dotProduct(v), c = v.dotProduct(v);
    const double d = u.dotProduct(w), e = v.dotProduct(w);
    const double denominator = a * c - b * b;
    // The denominator equals a * c times the squared sine of the angle between the lines, so the
    // test is independent of leg lengths and takes lines within about 1e-6 radian as parallel. A
    // zero-length direction is refused here too, before the divisions.
    if (a <= 0.0 || c <= 0.0 || std::fabs(denominator) <= 1e-12 * a * c)
        return false;
    s = (b * e - c * d) / denominator;
    t = (a * e - b * d) / denominator;
    return true;
}

bool WithinSegment(double parameter) {
    return parameter >= -kFineTolerance && parameter <= 1.0 + kFineTolerance;
}

}  // namespace

// Mode 3 demands that the crossing lie on both segments; with any other mode the lines are
// unbounded. On failure out keeps its old value.
bool IntersectLines(const TmGePoint3d& p1, const TmGePoint3d& p2, const TmGePoint3d& q1, const TmGePoint3d& q2,
                    TmGePoint3d& out, INT mode) {
    const TmGeVector3d u = p2 - p1;
    const TmGeVector3d v = q2 - q1;
    double s = 0.0, t = 0.0;
    if (!ClosestParameters(p1, u, q1, v, s, t))
        return false;
    const TmGePoint3d onFirst = p1 + u * s;
    const TmGePoint3d onSecond = q1 + v * t;
    // Long legs carry rounding in proportion to their length.
    const double scale = std::max(1.0, std::max(u.length(), v.length()));
    // In space two lines that are not parallel may still pass each other, so their closest points
    // must coincide.
    if (onFirst.distanceTo(onSecond) > kFineTolerance * scale)
        return false;
    if (mode == 3 && (!WithinSegment(s) || !WithinSegment(t)))
        return false;
    out = onFirst;
    return true;
}

bool IntersectRays(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q1, const TmGePoint3d& q2,
                   TmGePoint3d& out) {
    // Mode 0 sets no limit along u, so a crossing behind p is accepted as well.
    return IntersectLines(p, p + u, q1, q2, out, 0);
}

bool FilletTangentLength(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                         double offset, double& length) {
    const TmGeVector3d toA = a - corner;
    const TmGeVector3d toB = b - corner;
    const double angle = toA.angleTo(toB);
    const double halfSine = std::sin(angle / 2.0);
    if (IsInRange(0.0, halfSine, 1e-4) || angle < kMinFilletAngle || angle > kPi - kMinFilletAngle)
        return false;
    // The tangent length is the radius times the cotangent of half the corner angle: radius 10 at
    // a right angle gives 10, and an offset of 2 makes it 12. It is written even when the legs
    // prove too short and the result is false.
    length = std::fabs(std::cos(angle / 2.0)) * radius / std::fabs(halfSine) + offset;
    return length <= std::min(toA.length(), toB.length());
}

bool FilletTangentPoints(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                         TmGeCircArc3d& arc) {
    if (radius <= 1e-4 + 1e-5)
        return false;
    const TmGeVector3d toA = a - corner;
    const TmGeVector3d toB = b - corner;
    const double angle = toA.angleTo(toB);
    if (IsInRange(0.0, angle, 1e-5) || IsInRange(kPi, angle, 1e-5))
        return false;
    const double halfSine = std::sin(angle / 2.0);
    const double tangent = radius * std::fabs(std::cos(angle / 2.0)) / halfSine;
    if (toA.length() < tangent - 1e-5 || toB.length() < tangent - 1e-5)
        return false;
    const TmGeVector3d ua = toA.normal();
    const TmGeVector3d ub = toB.normal();
    const TmGeVector3d bisector = (ua + ub).normal();
    const TmGePoint3d first = corner + ua * tangent;
    // The arc's centre lies radius / halfSine from the corner, so its nearest point is one radius
    // closer: for radius 10 at a right angle, 14.142 - 10 = 4.142. The straight angle refused
    // above would leave the bisector without a direction.
    const TmGePoint3d middle = corner + bisector * (radius / halfSine - radius);
    const TmGePoint3d last = corner + ub * tangent;
    TmGe::ErrorCondition error = TmGe::kOk;
    arc.set(first, middle, last, error);
    return error == TmGe::kOk;
}

bool MakeFilletArc(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                   INT selector, TmGePoint3d& out) {
    TmGeCircArc3d arc;
    if (!FilletTangentPoints(a, corner, b, radius, arc))
        return false;
    // Selector 1 takes the tangent point on the leg towards a, any other value the one towards b.
    out = selector == 1 ? arc.startPoint() : arc.endPoint();
    return true;
}

// Returns 0 on success and 1 when there is no tangent pair. Only the arc's centre, radius and
// normal count, so a touching point may fall outside its sweep.
INT TangentPointsFromPoint(const TmGeCircArc3d& arc, const TmGePoint3d& point, TmGePoint3d& first,
                           TmGePoint3d& second) {
    const TmGePoint3d centre = arc.center();
    const double radius = arc.radius();
    const TmGeVector3d toPoint = point - centre;
    const double distance = toPoint.length();
    if (distance <= radius + 1e-8)
        return 1;
    // The touching points lie where the circle over the segment to the centre cuts this one.
    const TmGeVector3d axis = toPoint * (1.0 / distance);
    // With radius 3 and distance 5, along is 1.8 and across is 2.4.
    const double along = radius * radius / distance;
    const double across = std::sqrt(std::max(0.0, radius * radius - along * along));
    const TmGeVector3d side = arc.normal().crossProduct(axis).normal();
    if (side.isZeroLength())
        return 1;
    first = centre + axis * along + side * across;
    second = centre + axis * along - side * across;
    return 0;
}

TmGeCircArc3d ReversedArc(const TmGeCircArc3d& arc) {
    const double sweep = arc.endAng() - arc.startAng();
    const TmGeVector3d toEnd = arc.endPoint() - arc.center();
    // Angles are now measured from the old end about the flipped normal, so an arc from 30 to 120
    // degrees becomes 0 to 90 and finishes at the old start.
    return TmGeCircArc3d(arc.center(), -arc.normal(), toEnd, arc.radius(), 0.0, sweep);
}

bool CurveEnds(const trmGeomEnt& curve, TmGePoint3d& start, TmGePoint3d& end) {
    if (const TmGeLineSeg3d* line = curve.AsLineSeg()) {
        start = line->startPoint();
        end = line->endPoint();
        return true;
    }
    if (const TmGeCircArc3d* arc = curve.AsArc()) {
        start = arc->startPoint();
        end = arc->endPoint();
        return true;
    }
    // Any other kind of curve leaves start and end untouched.
    return false;
}

// The angle is in radians; both directions along one line count, the same way (0) and opposite
// (pi).
bool IsStraightAngle(double angle, double tolerance) {
    return IsInRange(0.0, angle, tolerance) || IsInRange(kPi, angle, tolerance);
}

}  // namespace routegeom
