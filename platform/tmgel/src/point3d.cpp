/*
 * Scales points about a fixed point and projects them onto planes.
 */
#include "tmgel/point3d.h"

#include <cmath>

#include "tmgel/matrix3d.h"
#include "tmgel/plane.h"
#include "tmgel/vector3d.h"

constinit const TmGePoint3d TmGePoint3d::kOrigin;

TmGePoint3d& TmGePoint3d::scaleBy(double factor, const TmGePoint3d& wrtPoint) {
    *this = wrtPoint + (*this - wrtPoint) * factor;
    return *this;
}

TmGePoint3d TmGePoint3d::orthoProject(const TmGePlane& plane) const {
    const TmGeVector3d n = plane.normal();
    const TmGePoint3d origin = plane.pointOnPlane();
    // Without a normal there is no direction to project along, so the plane's origin is the
    // answer.
    if (n.lengthSqrd() == 0.0)
        return origin;
    return *this - n * n.dotProduct(*this - origin);
}
