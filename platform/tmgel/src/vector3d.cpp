/*
 * Measures angles between vectors, rotates them, finds perpendiculars and tests directions. Most
 * of this works on normalised copies, so input lengths matter only to the zero-length checks. A
 * zero vector stays zero when normalised, and callers test for that.
 */
#include "tmgel/vector3d.h"

#include <cmath>
#include <numbers>

#include "tmgel/matrix3d.h"

constinit const TmGeVector3d TmGeVector3d::kXAxis(1, 0, 0);
constinit const TmGeVector3d TmGeVector3d::kYAxis(0, 1, 0);
constinit const TmGeVector3d TmGeVector3d::kZAxis(0, 0, 1);

namespace {

// Exact unit vector, or the zero vector for the zero vector.
TmGeVector3d UnitOrZero(const TmGeVector3d& v) {
    const double len = v.length();
    return len > 0.0 ? v * (1.0 / len) : TmGeVector3d();
}

}  // namespace

double TmGeVector3d::angleTo(const TmGeVector3d& v) const {
    // atan2 keeps full precision near 0 and pi, where acos of the dot product does not.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

// Covers 0 to 2 pi, turning about `reference`: from X to Y it is pi/2 for +Z and 3 pi/2 for -Z.
// Opposite vectors give pi for either.
double TmGeVector3d::angleTo(const TmGeVector3d& v, const TmGeVector3d& reference) const {
    const double angle = angleTo(v);
    if (angle == 0.0 || crossProduct(v).dotProduct(reference) >= 0.0)
        return angle;
    return 2.0 * std::numbers::pi - angle;
}

TmGeVector3d TmGeVector3d::perpVector() const {
    const TmGeVector3d unit = UnitOrZero(*this);
    if (unit.lengthSqrd() == 0.0)
        return unit;
    constexpr double kNearZ = 1.0 / 64.0;
    // The helper must not be nearly parallel to the vector, or the cross product loses its
    // precision. Z itself takes Y as helper and gives X.
    const TmGeVector3d& helper = std::fabs(unit.x) < kNearZ && std::fabs(unit.y) < kNearZ ? kYAxis : kZAxis;
    return UnitOrZero(helper.crossProduct(unit));
}

// Right-handed turn in radians; a zero axis leaves the vector unchanged.
TmGeVector3d& TmGeVector3d::rotateBy(double angle, const TmGeVector3d& axis) {
    const TmGeVector3d k = UnitOrZero(axis);
    if (k.lengthSqrd() == 0.0)
        return *this;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return *this = *this * c + k.crossProduct(*this) * s + k * (k.dotProduct(*this) * (1.0 - c));
}

bool TmGeVector3d::isParallelTo(const TmGeVector3d& v, const TmGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // The length is the sine of the angle, so opposite vectors count as parallel too.
    return UnitOrZero(*this).crossProduct(UnitOrZero(v)).length() <= tol.equalVector();
}

bool TmGeVector3d::isCodirectionalTo(const TmGeVector3d& v, const TmGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    // The distance between the unit vectors is 2 for opposite ones, which tells them apart.
    return (UnitOrZero(*this) - UnitOrZero(v)).length() <= tol.equalVector();
}
