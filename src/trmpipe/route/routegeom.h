// Plane geometry of the route editing that the pipe helpers (pipegeom.h) do not offer: rays,
// reversed arcs, the ends of a segment's curve and straight-angle checks.
#pragma once

#include "trmgeometry.h"

namespace routegeom {

inline constexpr double kPi = 3.14159265358979323846;

// Where the line through a point along a direction meets the line through q1-q2, as the
// pipe helpers' IntersectLines finds it for infinite lines.
bool IntersectRays(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q1, const TmGePoint3d& q2,
                   TmGePoint3d& out);

// The same arc run the other way: it starts at the old end point.
TmGeCircArc3d ReversedArc(const TmGeCircArc3d& arc);
// Both curves of a segment: a line or an arc; false for any other value.
bool CurveEnds(const trmGeomEnt& curve, TmGePoint3d& start, TmGePoint3d& end);
// The curve's own direction, start to end; zero for any other value.
TmGeVector3d CurveDirection(const trmGeomEnt& curve);
// The angle between two directions is 0 or pi within the tolerance.
bool IsStraightAngle(double angle, double tolerance = 1e-4);

}  // namespace routegeom
