#include "tmgel/point3d.h"

#include <cmath>

#include "tmgel/matrix3d.h"
#include "tmgel/plane.h"
#include "tmgel/vector3d.h"

constinit const TmGePoint3d TmGePoint3d::kOrigin;

double TmGePoint3d::operator[](int index) const {
    return index == 0 ? x : index == 1 ? y : z;
}

double& TmGePoint3d::operator[](int index) {
    return index == 0 ? x : index == 1 ? y : z;
}

TmGePoint3d TmGePoint3d::operator+(const TmGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
TmGePoint3d TmGePoint3d::operator-(const TmGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
TmGeVector3d TmGePoint3d::operator-(const TmGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }

TmGePoint3d& TmGePoint3d::operator+=(const TmGeVector3d& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

TmGePoint3d& TmGePoint3d::operator-=(const TmGeVector3d& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

bool TmGePoint3d::operator==(const TmGePoint3d& p) const { return x == p.x && y == p.y && z == p.z; }

TmGePoint3d& TmGePoint3d::transformBy(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    const double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
    const double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
    const double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

TmGePoint3d& TmGePoint3d::scaleBy(double factor, const TmGePoint3d& wrtPoint) {
    *this = wrtPoint + (*this - wrtPoint) * factor;
    return *this;
}

TmGePoint3d TmGePoint3d::orthoProject(const TmGePlane& plane) const {
    const TmGeVector3d n = plane.normal();
    const TmGePoint3d origin = plane.pointOnPlane();
    if (n.lengthSqrd() == 0.0)
        return origin;
    return *this - n * n.dotProduct(*this - origin);
}

double TmGePoint3d::distanceTo(const TmGePoint3d& p) const { return (*this - p).length(); }

bool TmGePoint3d::isEqualTo(const TmGePoint3d& p, const TmGeTol& tol) const {
    return distanceTo(p) <= tol.equalPoint();
}

TmGeVector3d TmGePoint3d::asVector() const { return {x, y, z}; }
