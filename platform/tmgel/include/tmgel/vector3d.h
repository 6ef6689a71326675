// A vector in 3D space.
#pragma once

#include "tmgel/tol.h"

class TmGeMatrix3d;

class TmGeVector3d {
public:
    constexpr TmGeVector3d() = default;
    constexpr TmGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const TmGeVector3d kXAxis;
    static const TmGeVector3d kYAxis;
    static const TmGeVector3d kZAxis;

    TmGeVector3d operator+(const TmGeVector3d& v) const;
    TmGeVector3d operator-(const TmGeVector3d& v) const;
    TmGeVector3d operator-() const;
    TmGeVector3d operator*(double s) const;
    TmGeVector3d& operator+=(const TmGeVector3d& v);
    TmGeVector3d& operator-=(const TmGeVector3d& v);
    TmGeVector3d& operator*=(double s);
    // Exact comparison of the components.
    bool operator==(const TmGeVector3d& v) const;

    double length() const;
    double lengthSqrd() const;
    double dotProduct(const TmGeVector3d& v) const;
    TmGeVector3d crossProduct(const TmGeVector3d& v) const;

    // A vector not longer than tol.equalVector() normalises to the zero vector
    // (flag kDegenerateGeometry); any other to its unit vector.
    TmGeVector3d normal(const TmGeTol& tol = TmGeContext::gTol) const;
    TmGeVector3d& normalize(const TmGeTol& tol = TmGeContext::gTol);
    TmGeVector3d& normalize(const TmGeTol& tol, TmGe::ErrorCondition& flag);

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
    // The linear part of the matrix only.
    TmGeVector3d& transformBy(const TmGeMatrix3d& m);

    // Zero-length vectors are neither parallel nor codirectional to anything.
    bool isParallelTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const;
    bool isCodirectionalTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const;
    bool isZeroLength(const TmGeTol& tol = TmGeTol()) const;
    bool isUnitLength(const TmGeTol& tol = TmGeTol()) const;
    bool isEqualTo(const TmGeVector3d& v, const TmGeTol& tol = TmGeTol()) const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
