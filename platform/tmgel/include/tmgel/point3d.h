// A point in 3D space.
#pragma once

#include "tmgel/tol.h"

class TmGeVector3d;
class TmGeMatrix3d;
class TmGePlane;

class TmGePoint3d {
public:
    constexpr TmGePoint3d() = default;
    constexpr TmGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}

    static const TmGePoint3d kOrigin;

    // 0 is x, 1 is y; every other index is z.
    double operator[](int index) const;
    double& operator[](int index);

    TmGePoint3d operator+(const TmGeVector3d& v) const;
    TmGePoint3d operator-(const TmGeVector3d& v) const;
    TmGeVector3d operator-(const TmGePoint3d& p) const;
    TmGePoint3d& operator+=(const TmGeVector3d& v);
    TmGePoint3d& operator-=(const TmGeVector3d& v);
    // Exact comparison of the coordinates.
    bool operator==(const TmGePoint3d& p) const;

    TmGePoint3d& transformBy(const TmGeMatrix3d& m);
    TmGePoint3d& scaleBy(double factor, const TmGePoint3d& wrtPoint = kOrigin);
    TmGePoint3d orthoProject(const TmGePlane& plane) const;

    double distanceTo(const TmGePoint3d& p) const;
    bool isEqualTo(const TmGePoint3d& p, const TmGeTol& tol = TmGeTol()) const;
    TmGeVector3d asVector() const;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
