// Lines, line segments and rays.
// A line and a ray run along a unit direction with the parameter as distance; a segment runs
// from its start (parameter 0) to its end (parameter 1).
#pragma once

#include "tmgel/entity3d.h"
#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

class TmGeLinearEnt3d : public TmGeCurve3d {
public:
    TmGePoint3d pointOnLine() const;
    // Unit direction; the zero vector for a degenerate entity.
    TmGeVector3d direction() const;
    TmGePoint3d evalPoint(double param) const;
    double length(double fromParam, double toParam) const;

    // The single point both entities share within tol; false for parallel, skew or
    // degenerate entities, and for a crossing outside either entity's bounds.
    bool intersectWith(const TmGeLinearEnt3d& other, TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;
    bool isParallelTo(const TmGeLinearEnt3d& other, const TmGeTol& tol = TmGeTol()) const;
    bool isColinearTo(const TmGeLinearEnt3d& other, const TmGeTol& tol = TmGeTol()) const;
    bool isOn(const TmGePoint3d& point, const TmGeTol& tol = TmGeTol()) const;
    // The nearest point of the entity, its bounds respected.
    TmGePoint3d closestPointTo(const TmGePoint3d& point) const;

protected:
    using TmGeCurve3d::TmGeCurve3d;
};

class TmGeLine3d : public TmGeLinearEnt3d {
public:
    // The X axis.
    TmGeLine3d();
    TmGeLine3d(const TmGePoint3d& point, const TmGeVector3d& direction);
    TmGeLine3d(const TmGePoint3d& point1, const TmGePoint3d& point2);

    static const TmGeLine3d kXAxis;
    static const TmGeLine3d kYAxis;
    static const TmGeLine3d kZAxis;

    TmGeLine3d& set(const TmGePoint3d& point, const TmGeVector3d& direction);
    TmGeLine3d& set(const TmGePoint3d& point1, const TmGePoint3d& point2);
    TmGeLine3d* copy() const override;
};

class TmGeLineSeg3d : public TmGeLinearEnt3d {
public:
    // From the origin to (1, 0, 0).
    TmGeLineSeg3d();
    TmGeLineSeg3d(const TmGePoint3d& start, const TmGePoint3d& end);

    TmGeLineSeg3d& set(const TmGePoint3d& start, const TmGePoint3d& end);
    TmGePoint3d startPoint() const;
    TmGePoint3d endPoint() const;
    TmGePoint3d midPoint() const;
    using TmGeLinearEnt3d::length;
    double length() const;
    TmGeLineSeg3d* copy() const override;
};

// reverseParam leaves a ray unchanged: it has no far end to start from.
class TmGeRay3d : public TmGeLinearEnt3d {
public:
    // From the origin along X.
    TmGeRay3d();
    TmGeRay3d(const TmGePoint3d& origin, const TmGeVector3d& direction);

    TmGeRay3d& set(const TmGePoint3d& origin, const TmGeVector3d& direction);
    TmGeRay3d* copy() const override;
};
