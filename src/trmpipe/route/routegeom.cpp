// Plane geometry of the route editing: rays, reversed arcs, curve ends and straight angles.
#include "routegeom.h"

#include "pipegeom.h"

namespace routegeom {

bool IntersectRays(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q1, const TmGePoint3d& q2,
                   TmGePoint3d& out) {
    // The sum p + u only supplies a second point on the line, so u may have any length except
    // zero.
    return ::IntersectLines(p, p + u, q1, q2, out, kIntersectLines);
}

TmGeCircArc3d ReversedArc(const TmGeCircArc3d& arc) {
    const double sweep = arc.endAng() - arc.startAng();
    const TmGeVector3d toEnd = arc.endPoint() - arc.center();
    // With the normal flipped and angles measured from the old end, the sweep stays positive: an
    // arc from 30 to 120 degrees becomes one from 0 to 90, ending at the old start.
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
    // Here start and end keep whatever the caller had in them.
    return false;
}

TmGeVector3d CurveDirection(const trmGeomEnt& curve) {
    TmGePoint3d start, end;
    // For an arc this is the chord's direction, not a tangent.
    return CurveEnds(curve, start, end) ? (end - start).normal() : TmGeVector3d();
}

bool IsStraightAngle(double angle, double tolerance) {
    // An angle of 2 pi does not count as straight.
    return IsInRange(0.0, angle, tolerance) || IsInRange(kPi, angle, tolerance);
}

}  // namespace routegeom
