// A point in 3D space.
#pragma once

#include "tmgel/tol.h"
#include "tmgel/vector3d.h"

class TmGeMatrix3d;
class TmGePlane;

class TmGePoint3d {
public:
    constexpr TmGePoint3d() = default;
    constexpr TmGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const TmGePoint3d kOrigin;

    // The small operations are defined here so that callers in other modules inline them.
    // 0 is x, 1 is y; every other index is z.
    constexpr double operator[](int index) const { return index == 0 ? x : index == 1 ? y : z; }
    constexpr double& operator[](int index) { return index == 0 ? x : index == 1 ? y : z; }

    constexpr TmGePoint3d operator+(const TmGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr TmGePoint3d operator-(const TmGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr TmGeVector3d operator-(const TmGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
    constexpr TmGePoint3d& operator+=(const TmGeVector3d& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr TmGePoint3d& operator-=(const TmGeVector3d& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    // Exact comparison of the coordinates.
    constexpr bool operator==(const TmGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }

    // Defined with the matrix.
    TmGePoint3d& transformBy(const TmGeMatrix3d& m);
    TmGePoint3d& scaleBy(double factor, const TmGePoint3d& wrtPoint = kOrigin);
    TmGePoint3d orthoProject(const TmGePlane& plane) const;

    double distanceTo(const TmGePoint3d& p) const { return (*this - p).length(); }
    bool isEqualTo(const TmGePoint3d& p, const TmGeTol& tol = TmGeTol()) const {
        return distanceTo(p) <= tol.equalPoint();
    }
    constexpr TmGeVector3d asVector() const { return {x, y, z}; }

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The matrix defines the transformations of points and vectors.
#include "tmgel/matrix3d.h"
