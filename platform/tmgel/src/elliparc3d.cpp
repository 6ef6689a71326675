/*
 * Keeps an elliptical arc as a centre, two axis directions with their radii and a pair of angles,
 * and moves, compares and reverses it. The entity class holds no geometry itself: its methods
 * reach the data through the two Data overloads. Reading leaves data shared between copies, while
 * changing it goes through OwnImp, which clones shared data first.
 */
#include "tmgel/elliparc3d.h"

#include <cmath>

#include "imp.h"

namespace {

const TmGeImpEllipArc& Data(const TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpEllipArc>(e); }
TmGeImpEllipArc& Data(TmGeEntity3d& e) { return TmGeImpAccess::Of<TmGeImpEllipArc>(e); }

}  // namespace

void TmGeImpEllipArc::transformBy(const TmGeMatrix3d& m) {
    // Each axis carries its radius through the matrix, so the length that comes out is the new
    // radius. Scaled by 3, axis (1,0,0) with radius 2 becomes (6,0,0), which splits into radius 6
    // and axis (1,0,0) again.
    TmGeVector3d major = majorAxis * majorRadius;
    TmGeVector3d minor = minorAxis * minorRadius;
    center.transformBy(m);
    major.transformBy(m);
    minor.transformBy(m);
    majorRadius = major.length();
    minorRadius = minor.length();
    // An axis flattened to zero length keeps its old direction, which avoids a division by zero.
    if (majorRadius > 0.0)
        majorAxis = major * (1.0 / majorRadius);
    if (minorRadius > 0.0)
        minorAxis = minor * (1.0 / minorRadius);
}

bool TmGeImpEllipArc::isEqualTo(const TmGeImpEntity3d& other, const TmGeTol& tol) const {
    // The cast relies on TmGeEntity3d::isEqualTo having compared the types first. Angles are
    // compared as plain numbers, so 0 to 2 pi and 2 pi to 4 pi differ though they trace the same
    // points.
    const auto& o = static_cast<const TmGeImpEllipArc&>(other);
    return center.isEqualTo(o.center, tol) && majorAxis.isEqualTo(o.majorAxis, tol) &&
           minorAxis.isEqualTo(o.minorAxis, tol) && std::fabs(majorRadius - o.majorRadius) <= tol.equalPoint() &&
           std::fabs(minorRadius - o.minorRadius) <= tol.equalPoint() && std::fabs(start - o.start) <= tol.equalVector() &&
           std::fabs(end - o.end) <= tol.equalVector();
}

TmGeInterval TmGeImpEllipArc::interval() const { return TmGeInterval(start, end); }

bool TmGeImpEllipArc::setInterval(const TmGeInterval& interval) {
    if (!interval.isBounded())
        return false;
    start = interval.lowerBound();
    end = interval.upperBound();
    return true;
}

void TmGeImpEllipArc::reverseParam() {
    // With the minor axis turned over, the point at angle a is the old one at -a.
    minorAxis = -minorAxis;
    // Saved because start is overwritten before end is worked out. Angles 0.5 to 2 become -2 to
    // -0.5, so the arc now starts at its old end.
    const double oldStart = start;
    start = -end;
    end = -oldStart;
}

TmGeEllipArc3d::TmGeEllipArc3d() : TmGeCurve3d(tmge::SharedDefault<TmGeEllipArc3d, TmGeImpEllipArc>()) {}

TmGeEllipArc3d::TmGeEllipArc3d(const TmGePoint3d& center, const TmGeVector3d& majorAxis,
                               const TmGeVector3d& minorAxis, double majorRadius, double minorRadius,
                               double startAng, double endAng)
    : TmGeCurve3d(new TmGeImpEllipArc) {
    TmGeImpEllipArc& data = Data(*this);
    data.center = center;
    data.majorAxis = tmge::SettledUnit(majorAxis);
    data.minorAxis = tmge::SettledUnit(minorAxis);
    data.majorRadius = majorRadius;
    data.minorRadius = minorRadius;
    data.start = startAng;
    data.end = endAng;
}

TmGePoint3d TmGeEllipArc3d::center() const { return Data(*this).center; }
TmGeVector3d TmGeEllipArc3d::majorAxis() const { return Data(*this).majorAxis; }
TmGeVector3d TmGeEllipArc3d::minorAxis() const { return Data(*this).minorAxis; }
double TmGeEllipArc3d::majorRadius() const { return Data(*this).majorRadius; }
double TmGeEllipArc3d::minorRadius() const { return Data(*this).minorRadius; }
double TmGeEllipArc3d::startAng() const { return Data(*this).start; }
double TmGeEllipArc3d::endAng() const { return Data(*this).end; }
TmGeEllipArc3d* TmGeEllipArc3d::copy() const { return new TmGeEllipArc3d(*this); }
