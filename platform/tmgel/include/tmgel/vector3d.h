// A vector in 3D space.
#pragma once

#include <cmath>

#include "tmgel/tol.h"

class TmGeMatrix3d;

class TmGeVector3d {
public:
    constexpr TmGeVector3d() = default;
    constexpr TmGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const TmGeVector3d kXAxis;
    static const TmGeVector3d kYAxis;
    static const TmGeVector3d kZAxis;

    // The small operations are defined here so that callers in other modules inline them.
    constexpr TmGeVector3d operator+(const TmGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr TmGeVector3d operator-(const TmGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr TmGeVector3d operator-() const { return {-x, -y, -z}; }
    constexpr TmGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr TmGeVector3d& operator+=(const TmGeVector3d& v) { return *this = *this + v; }
    constexpr TmGeVector3d& operator-=(const TmGeVector3d& v) { return *this = *this - v; }
    constexpr TmGeVector3d& operator*=(double s) { return *this = *this * s; }
    // Exact comparison of the components.
    constexpr bool operator==(const TmGeVector3d& v) const { return x == v.x && y == v.y && z == v.z; }

    double length() const { return std::sqrt(lengthSqrd()); }
    constexpr double lengthSqrd() const { return x * x + y * y + z * z; }
    constexpr double dotProduct(const TmGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr TmGeVector3d crossProduct(const TmGeVector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }

    // A vector not longer than tol.equalVector() normalises to the zero vector
    // (flag kDegenerateGeometry); any other to its unit vector.
    TmGeVector3d normal(const TmGeTol& tol = TmGeContext::gTol) const {
        TmGeVector3d v = *this;
        return v.normalize(tol);
    }
    TmGeVector3d& normalize(const TmGeTol& tol = TmGeContext::gTol) {
        TmGe::ErrorCondition flag;
        return normalize(tol, flag);
    }
    TmGeVector3d& normalize(const TmGeTol& tol, TmGe::ErrorCondition& flag) {
        const double len = length();
        if (len <= tol.equalVector()) {
            *this = TmGeVector3d();
            flag = TmGe::kDegenerateGeometry;
            return *this;
        }
        flag = TmGe::kOk;
        return *this *= 1.0 / len;
    }

    // Unsigned angle, 0 to pi; 0 when either vector is zero.
    double angleTo(const TmGeVector3d& v) const;
    // Angle from this vector to v turning counter-clockwise about reference, 0 up to 2 pi.
    double angleTo(const TmGeVector3d& v, const TmGeVector3d& reference) const;
    // A unit vector perpendicular to this one: kYAxis x this when this lies within 1/64 of the
    // Z axis (both x and y of its unit vector below 1/64 in size), else kZAxis x this.
    // The zero vector gives the zero vector.
    TmGeVector3d perpVector() const;

    // Right-handed turn about axis; a zero axis leaves the vector unchanged.
    TmGeVector3d& rotateBy(double angle, const TmGeVector3d& axis);
    // The linear part of the matrix only (defined with the matrix).
    TmGeVector3d& transformBy(const TmGeMatrix3d& m);

    // Zero-length vectors are neither parallel nor codirectional to anything.
    bool isParallelTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const;
    bool isCodirectionalTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const;
    bool isZeroLength(const TmGeTol& tol = TmGeTol()) const { return length() <= tol.equalVector(); }
    bool isUnitLength(const TmGeTol& tol = TmGeTol()) const { return std::fabs(length() - 1.0) <= tol.equalVector(); }
    bool isEqualTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const {
        return (*this - v).length() <= tol.equalVector();
    }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The matrix, which the point header brings in after the point, defines the transformation.
#include "tmgel/point3d.h"
