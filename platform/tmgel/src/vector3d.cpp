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

TmGeVector3d TmGeVector3d::operator+(const TmGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
TmGeVector3d TmGeVector3d::operator-(const TmGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
TmGeVector3d TmGeVector3d::operator-() const { return {-x, -y, -z}; }
TmGeVector3d TmGeVector3d::operator*(double s) const { return {x * s, y * s, z * s}; }

TmGeVector3d& TmGeVector3d::operator+=(const TmGeVector3d& v) { return *this = *this + v; }
TmGeVector3d& TmGeVector3d::operator-=(const TmGeVector3d& v) { return *this = *this - v; }
TmGeVector3d& TmGeVector3d::operator*=(double s) { return *this = *this * s; }

bool TmGeVector3d::operator==(const TmGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }

double TmGeVector3d::length() const { return std::sqrt(lengthSqrd()); }
double TmGeVector3d::lengthSqrd() const { return x * x + y * y + z * z; }
double TmGeVector3d::dotProduct(const TmGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }

TmGeVector3d TmGeVector3d::crossProduct(const TmGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
}

TmGeVector3d TmGeVector3d::normal(const TmGeTol& tol) const {
    TmGeVector3d v = *this;
    return v.normalize(tol);
}

TmGeVector3d& TmGeVector3d::normalize(const TmGeTol& tol) {
    TmGe::ErrorCondition flag;
    return normalize(tol, flag);
}

TmGeVector3d& TmGeVector3d::normalize(const TmGeTol& tol, TmGe::ErrorCondition& flag) {
    const double len = length();
    if (len <= tol.equalVector()) {
        *this = TmGeVector3d();
        flag = TmGe::kDegenerateGeometry;
        return *this;
    }
    flag = TmGe::kOk;
    return *this *= 1.0 / len;
}

double TmGeVector3d::angleTo(const TmGeVector3d& v) const {
    // atan2 keeps full precision near 0 and pi, where acos of the dot product does not.
    return std::atan2(crossProduct(v).length(), dotProduct(v));
}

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
    const TmGeVector3d& helper = std::fabs(unit.x) < kNearZ && std::fabs(unit.y) < kNearZ ? kYAxis : kZAxis;
    return UnitOrZero(helper.crossProduct(unit));
}

TmGeVector3d& TmGeVector3d::rotateBy(double angle, const TmGeVector3d& axis) {
    const TmGeVector3d k = UnitOrZero(axis);
    if (k.lengthSqrd() == 0.0)
        return *this;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return *this = *this * c + k.crossProduct(*this) * s + k * (k.dotProduct(*this) * (1.0 - c));
}

TmGeVector3d& TmGeVector3d::transformBy(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    return *this = TmGeVector3d(e[0][0] * x + e[0][1] * y + e[0][2] * z,
                                e[1][0] * x + e[1][1] * y + e[1][2] * z,
                                e[2][0] * x + e[2][1] * y + e[2][2] * z);
}

bool TmGeVector3d::isParallelTo(const TmGeVector3d& v, const TmGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return UnitOrZero(*this).crossProduct(UnitOrZero(v)).length() <= tol.equalVector();
}

bool TmGeVector3d::isCodirectionalTo(const TmGeVector3d& v, const TmGeTol& tol) const {
    if (isZeroLength(tol) || v.isZeroLength(tol))
        return false;
    return (UnitOrZero(*this) - UnitOrZero(v)).length() <= tol.equalVector();
}

bool TmGeVector3d::isZeroLength(const TmGeTol& tol) const { return length() <= tol.equalVector(); }

bool TmGeVector3d::isUnitLength(const TmGeTol& tol) const { return std::fabs(length() - 1.0) <= tol.equalVector(); }

bool TmGeVector3d::isEqualTo(const TmGeVector3d& v, const TmGeTol& tol) const {
    return (*this - v).length() <= tol.equalVector();
}
