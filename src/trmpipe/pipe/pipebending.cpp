// The straights of a pipe's point path for the bending machine: their lengths between the
// tangent points, the rotations of the bending planes and the bend angles.
#include "pipebending.h"
#include "route/pipegeom.h"

#include <cmath>


namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

TmGePoint3d PointOf(const TmPathPointM1& entry) {
    return TmGePoint3d(entry.x, entry.y, entry.z);
}

// Of the arc's two ends, the one whose direction from `from` is closer to `direction` (the
// second one on a tie).
TmGePoint3d CloserEnd(const TmGeCircArc3d& arc, const TmGePoint3d& from, const TmGeVector3d& direction) {
    const TmGePoint3d first = arc.startPoint();
    const TmGePoint3d second = arc.endPoint();
    const double a = (first - from).normal().angleTo(direction);
    const double b = (second - from).normal().angleTo(direction);
    return a < b ? first : second;
}

// Two passes, because the first may turn a straight's normal round and the second measures the
// bend angle about that final normal. In an S of two right angles the second normal comes out
// opposite to the first and is replaced by it, so the second bend is given as 270 degrees instead
// of 90.
void SetPlaneAngles(TrmArray<BendStraight>& straights) {
    BendStraight* s = straights.GetData();
    const INT count = straights.GetSize();
    for (INT j = 1; j < count; ++j) {
        s[j].planeRotation = s[j - 1].planeNormal.angleTo(s[j].planeNormal) * kRadToDeg;
        // Opposite planes are one plane bent the other way: no rotation.
        if (IsEqualTol(s[j].planeRotation, 180.0, 1e-4)) {
            s[j].planeRotation = 0.0;
            s[j].planeNormal = s[j - 1].planeNormal;
        }
    }
    // The last straight has no successor, so its bendAngle stays at the constructor's zero, as
    // planeRotation does for the first straight.
    for (INT j = 0; j + 1 < count; ++j) {
        double angle = s[j].direction.angleTo(s[j + 1].direction, s[j].planeNormal) * kRadToDeg;
        if (angle < 0)
            angle += 360.0;
        s[j].bendAngle = angle;
    }
}

}  // namespace

BendStraight::BendStraight() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

BendStraight& BendStraight::operator=(const BendStraight& other) {
    if (this == &other)
        return *this;
    length = other.length;
    direction = other.direction;
    planeNormal = other.planeNormal;
    planeRotation = other.planeRotation;
    bendAngle = other.bendAngle;
    return *this;
}

void BuildBendStraights(const TrmArray<TmPathPointM1>& path, TrmArray<BendStraight>& straights, double& sum) {
    straights.RemoveAll();
    sum = 0.0;
    const TmPathPointM1* p = path.GetData();
    const INT count = path.GetSize();
    // Kept across the loop: a straight that ends without a bend takes over the plane of the last
    // bend, so no rotation is reported for it.
    TmGeVector3d normal;
    for (INT k = 0; k + 1 < count; ++k) {
        const TmGePoint3d a = PointOf(p[k]);
        const TmGePoint3d b = PointOf(p[k + 1]);
        BendStraight straight;
        straight.direction = (b - a).normal();
        TmGePoint3d start = a;
        TmGePoint3d end = b;
        TmGeCircArc3d arc;
        // Where the corner has no radius or no fillet fits, the straight starts at the corner
        // point itself.
        if (p[k].radius > 1e-4 && k > 0 && FilletTangentPoints(PointOf(p[k - 1]), a, b, p[k].radius, arc))
            start = CloserEnd(arc, b, -straight.direction);
        // The arc is counted at the end of the straight before it and not again at the start of
        // the next, so it enters the sum once. Two legs of 100 at a right angle with radius 10
        // give 90 + 15.708 + 90 = 195.708.
        if (p[k + 1].radius > 1e-4 && k + 2 < count &&
            FilletTangentPoints(a, b, PointOf(p[k + 2]), p[k + 1].radius, arc)) {
            end = CloserEnd(arc, start, straight.direction);
            sum += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
            normal = (b - a).crossProduct(PointOf(p[k + 2]) - a).normal();
        }
        straight.length = start.distanceTo(end);
        straight.planeNormal = normal;
        straights.Add(straight);
        sum += straight.length;
    }
    SetPlaneAngles(straights);
}

double BendRadiusColumn(double radius) {
    return IsEqualTol(radius, 0.0, 1e-4) ? 0.0 : radius;
}
