// The plane-geometry building blocks of pipe paths: line intersections and projections, the
// tangent length and points of a bend at a corner, corner-angle checks, the two-bend path
// search between two pipe ends, common tangents of circles, tangents from a point, the turning
// sense of a three-segment path and tolerance comparisons of points and vectors. They sit with
// the route model, the lowest part of the module that uses them.
#pragma once

#include "tmgel/tmgel.h"
#include "tmtyp/ids.h"
#include "trmtempl.h"

// The module's tolerances: 1e-4 in general, 1e-8 for plane intersections and normals.
extern TmGeTol gPipeTol;
extern TmGeTol gPipeFineTol;

// Two pipe ends with bend radii, straight lengths and bulges: input and output of the path
// search and of the bend fits. Directions point from their end point into the path.
struct PipeEndPair {
    TmGeVector3d startDir;
    TmGeVector3d endDir;
    TmGePoint3d startPoint;
    TmGePoint3d endPoint;
    double startRadius = 0.0;
    double endRadius = 0.0;
    double startLength = 0.0;
    double endLength = 0.0;
    double startBulge = 0.0;
    double endBulge = 0.0;

    // Finds straight lengths such that both bends fit and every straight is at least `x`;
    // `kind` becomes 1 for a single straight, 3 for a two-bend path.
    bool BuildPath(double x, bool adjustStart, INT& kind);
};

// Modes of the intersections: infinite lines (0) or bounded segments (3).
inline constexpr INT kIntersectLines = 0;
inline constexpr INT kIntersectSegments = 3;

bool IntersectLines(const TmGePoint3d& a1, const TmGePoint3d& a2, const TmGePoint3d& b1, const TmGePoint3d& b2,
                    TmGePoint3d& out, INT mode);
bool ProjectPointOnRay(const TmGePoint3d& origin, const TmGeVector3d& direction, const TmGePoint3d& point,
                       TmGePoint3d& out);
bool IntersectCircleWithLine(const TmGeCircArc3d& circle, bool nearFirst, const TmGePoint3d& a,
                             const TmGePoint3d& b, TmGePoint3d& out, INT mode);
bool FilletTangentLength(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius,
                         double offset, double& length);
bool FilletTangentPoints(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius,
                         TmGeCircArc3d& arc);
// Selector 1: the tangent point nearer to p0; 2: the one nearer to p2; -1 for another selector.
INT MakeFilletArc(const TmGePoint3d& p0, const TmGePoint3d& p1, const TmGePoint3d& p2, double radius,
                  INT selector, TmGePoint3d& out);
bool CheckCornerAngles(const TrmArray<TmGePoint3d>& path, INT& index);
bool ArcMatchesBulge(const TmGePoint3d& p, const TmGePoint3d& q, double bulge, const TmGeCircArc3d& arc);
INT TangentPointsFromPoint(const TmGeCircArc3d& circle, const TmGePoint3d& p, TmGePoint3d& t1, TmGePoint3d& t2);
INT CircleTangents(const TmGePoint3d& c1, const TmGePoint3d& c2, const TmGeVector3d& n1, const TmGeVector3d& n2,
                   double r1, double r2, bool outer, TmGeLineSeg3d& seg1, TmGeLineSeg3d& seg2);
HRESULT TurnsSameWay(const TrmArray<TmGePoint3d>& points, INT& same);
bool PointsEqualTol(const TmGePoint3d& p, const TmGePoint3d& q, double tolerance);
bool VectorsEqualTol(const TmGeVector3d& u, const TmGeVector3d& v, double tolerance);
bool DifferentPlanarDirection(const TmGePoint3d& p, const TmGePoint3d& q, const TmGePoint3d& origin);

// An entry of a part's constraint list: two object ids.
struct TmPartEntry;
HRESULT CollectEntryIds(const TrmArray<TmPartEntry>& entries, TrmArray<trmWorkID> exclude,
                        TrmArray<trmWorkID>& out);
