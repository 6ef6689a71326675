// A curve offset from a base curve by a distance, to the side normal x tangent, in the plane
// with the given normal. It keeps its own copy of the base curve, a parameter interval, a
// direction flag and the transformation applied to it since it was made.
#pragma once

#include "tmgel/entity3d.h"

class TmGeVector3d;
class TmGeMatrix3d;

class TmGeOffsetCurve3d : public TmGeCurve3d {
public:
    TmGeOffsetCurve3d(const TmGeCurve3d& baseCurve, const TmGeVector3d& planeNormal, double offsetDistance);

    const TmGeCurve3d& curve() const;
    TmGeVector3d normal() const;
    double offsetDistance() const;
    // True while the parameter runs the way the base curve's does.
    bool paramDirection() const;
    TmGeMatrix3d transformation() const;

    TmGeOffsetCurve3d* copy() const override;
};
