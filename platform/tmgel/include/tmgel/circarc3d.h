// A circular arc: centre, unit normal, unit reference vector in its plane, radius and the
// angles of its ends, measured from the reference vector counter-clockwise about the normal.
// The parameter is the angle; the end angle always lies 0 to 2 pi above the start angle.
// A transformation carries the arc's frame along, so the angles stay; a mirroring turns the
// normal over. Only similarity maps keep a circle: under any other the radius follows the
// length of the transformed reference vector.
#pragma once

#include "tmgel/entity3d.h"
#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

class TmGeLinearEnt3d;

class TmGeCircArc3d : public TmGeCurve3d {
public:
    // The unit circle about the origin in the XY plane.
    TmGeCircArc3d();
    TmGeCircArc3d(const TmGePoint3d& center, const TmGeVector3d& normal, double radius);
    TmGeCircArc3d(const TmGePoint3d& center, const TmGeVector3d& normal, const TmGeVector3d& refVec,
                  double radius, double startAng, double endAng);
    TmGeCircArc3d(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end);

    // A full circle with the reference vector normal.perpVector(). A zero normal means Z.
    TmGeCircArc3d& set(const TmGePoint3d& center, const TmGeVector3d& normal, double radius);
    // refVec is taken into the arc's plane; one parallel to the normal is replaced by
    // normal.perpVector(). An end angle below the start is raised by whole turns; a sweep
    // above a full turn is cut to one turn.
    TmGeCircArc3d& set(const TmGePoint3d& center, const TmGeVector3d& normal, const TmGeVector3d& refVec,
                       double radius, double startAng, double endAng);
    // The arc from start through mid to end (normal (mid - start) x (end - start), start angle 0).
    // Coincident or collinear points leave the arc unchanged and set kDegenerateGeometry.
    TmGeCircArc3d& set(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end);
    TmGeCircArc3d& set(const TmGePoint3d& start, const TmGePoint3d& mid, const TmGePoint3d& end,
                       TmGe::ErrorCondition& error);

    TmGePoint3d center() const;
    TmGeVector3d normal() const;
    TmGeVector3d refVec() const;
    double radius() const;
    double startAng() const;
    double endAng() const;
    TmGeCircArc3d& setRadius(double radius);
    TmGeCircArc3d& setAngles(double startAng, double endAng);

    TmGePoint3d startPoint() const;
    TmGePoint3d endPoint() const;
    TmGePoint3d evalPoint(double angle) const;
    // With the first derivative: the tangent, of length radius, in the running direction.
    TmGePoint3d evalPoint(double angle, TmGeVector3d& firstDeriv) const;
    double length() const;
    double length(double fromAngle, double toAngle) const;
    bool isOn(const TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;

    // Points shared with a line, ray or segment, both extents respected; ordered along the
    // linear entity. False with count 0 when there are none.
    bool intersectWith(const TmGeLinearEnt3d& line, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                       const TmGeTol& tol = TmGeTol()) const;
    // Points shared with another arc. Coincident circles share no countable points: false.
    bool intersectWith(const TmGeCircArc3d& arc, int& count, TmGePoint3d& point1, TmGePoint3d& point2,
                       const TmGeTol& tol = TmGeTol()) const;

    TmGeCircArc3d* copy() const override;
};
