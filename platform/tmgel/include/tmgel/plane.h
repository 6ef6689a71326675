// An infinite plane: a point on it and a unit normal.
#pragma once

#include "tmgel/entity3d.h"
#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

class TmGeLinearEnt3d;

class TmGePlane : public TmGeSurface {
public:
    // The XY plane.
    TmGePlane();
    TmGePlane(const TmGePoint3d& origin, const TmGeVector3d& normal);
    TmGePlane(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3);

    // A zero normal is kept: such a plane meets nothing and projects every point onto its origin.
    TmGePlane& set(const TmGePoint3d& origin, const TmGeVector3d& normal);
    // Normal (point2 - point1) x (point3 - point1); coincident or collinear points leave the
    // plane unchanged and set kDegenerateGeometry.
    TmGePlane& set(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3);
    TmGePlane& set(const TmGePoint3d& point1, const TmGePoint3d& point2, const TmGePoint3d& point3,
                   TmGe::ErrorCondition& error);

    TmGePoint3d pointOnPlane() const;
    TmGeVector3d normal() const;
    double distanceTo(const TmGePoint3d& point) const;
    // Positive on the side the normal points to.
    double signedDistanceTo(const TmGePoint3d& point) const;
    // False for an entity parallel to the plane (lying in it included) or not reaching it.
    bool intersectWith(const TmGeLinearEnt3d& line, TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;

    TmGePlane* copy() const override;
};
