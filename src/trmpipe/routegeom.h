// Plane geometry of the route editing: line intersections, fillets between two legs and tangents
// from a point to a circle, as the re-fitting of chains and the dimension code use them.
#pragma once

#include "trmgeometry.h"

namespace routegeom {

inline constexpr double kPi = 3.14159265358979323846;

// Where the lines through p1-p2 and q1-q2 meet, within the geometry's fine tolerance (1e-8).
// Mode 0 takes infinite lines, mode 3 the bounded segments.
bool IntersectLines(const TmGePoint3d& p1, const TmGePoint3d& p2, const TmGePoint3d& q1, const TmGePoint3d& q2,
                    TmGePoint3d& out, INT mode = 0);
// The same for a line through a point along a direction and the line through q1-q2.
bool IntersectRays(const TmGePoint3d& p, const TmGeVector3d& u, const TmGePoint3d& q1, const TmGePoint3d& q2,
                   TmGePoint3d& out);

// How far from the corner a fillet of `radius` touches the legs towards a and b, plus `offset`;
// false for a corner too flat or too sharp, or legs too short for it.
bool FilletTangentLength(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                         double offset, double& length);
// The fillet arc of `radius` in the corner, starting on a's leg and ending on b's.
bool FilletTangentPoints(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                         TmGeCircArc3d& arc);
// The fillet's end on a's leg (selector 1) or on b's (selector 2).
bool MakeFilletArc(const TmGePoint3d& a, const TmGePoint3d& corner, const TmGePoint3d& b, double radius,
                   INT selector, TmGePoint3d& out);
// The two points where lines from an outside point touch the arc's circle; 0 on success.
INT TangentPointsFromPoint(const TmGeCircArc3d& arc, const TmGePoint3d& point, TmGePoint3d& first,
                           TmGePoint3d& second);

// The same arc run the other way: it starts at the old end point.
TmGeCircArc3d ReversedArc(const TmGeCircArc3d& arc);
// Both curves of a segment: a line or an arc; false for any other value.
bool CurveEnds(const trmGeomEnt& curve, TmGePoint3d& start, TmGePoint3d& end);
// The angle between two directions is 0 or pi within the tolerance.
bool IsStraightAngle(double angle, double tolerance = 1e-4);

}  // namespace routegeom
