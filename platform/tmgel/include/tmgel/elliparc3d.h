// An elliptical arc. The system only constructs, copies and transforms it.
#pragma once

#include "tmgel/entity3d.h"
#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

class TmGeEllipArc3d : public TmGeCurve3d {
public:
    // The unit circle about the origin in the XY plane.
    TmGeEllipArc3d();
    TmGeEllipArc3d(const TmGePoint3d& center, const TmGeVector3d& majorAxis, const TmGeVector3d& minorAxis,
                   double majorRadius, double minorRadius, double startAng, double endAng);

    TmGePoint3d center() const;
    TmGeVector3d majorAxis() const;
    TmGeVector3d minorAxis() const;
    double majorRadius() const;
    double minorRadius() const;
    double startAng() const;
    double endAng() const;

    TmGeEllipArc3d* copy() const override;
};
