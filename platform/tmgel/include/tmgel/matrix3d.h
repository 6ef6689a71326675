// A 3D transformation: 16 doubles, row by row. Points are columns, so a point p becomes
// entry * p; the translation is entry[0..2][3]. A product a * b applies b first.
// The layout is 16 doubles and nothing else: the platform's trmMatrix shares it.
#pragma once

#include "tmgel/point3d.h"
#include "tmgel/vector3d.h"

class TmGePlane;

class TmGeMatrix3d {
public:
    constexpr TmGeMatrix3d() : entry{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}

    static const TmGeMatrix3d kIdentity;

    TmGeMatrix3d operator*(const TmGeMatrix3d& m) const;
    TmGeMatrix3d& operator*=(const TmGeMatrix3d& m);
    // Exact comparison of the 16 entries.
    bool operator==(const TmGeMatrix3d& m) const;

    TmGeMatrix3d& setToIdentity();
    TmGeMatrix3d& setToTranslation(const TmGeVector3d& v);
    // Right-handed rotation about the axis through center; a zero axis gives the identity.
    TmGeMatrix3d& setToRotation(double angle, const TmGeVector3d& axis,
                                const TmGePoint3d& center = TmGePoint3d::kOrigin);
    TmGeMatrix3d& setToMirroring(const TmGePlane& plane);
    // Maps fromOrigin to toOrigin and each from-axis onto the to-axis as given: target axes
    // are not normalised, so their lengths scale. Dependent from-axes leave only the move of
    // the origin.
    TmGeMatrix3d& setToAlignCoordSys(const TmGePoint3d& fromOrigin, const TmGeVector3d& fromXAxis,
                                     const TmGeVector3d& fromYAxis, const TmGeVector3d& fromZAxis,
                                     const TmGePoint3d& toOrigin, const TmGeVector3d& toXAxis,
                                     const TmGeVector3d& toYAxis, const TmGeVector3d& toZAxis);

    static TmGeMatrix3d translation(const TmGeVector3d& v);
    static TmGeMatrix3d rotation(double angle, const TmGeVector3d& axis,
                                 const TmGePoint3d& center = TmGePoint3d::kOrigin);
    static TmGeMatrix3d mirroring(const TmGePlane& plane);
    static TmGeMatrix3d alignCoordSys(const TmGePoint3d& fromOrigin, const TmGeVector3d& fromXAxis,
                                      const TmGeVector3d& fromYAxis, const TmGeVector3d& fromZAxis,
                                      const TmGePoint3d& toOrigin, const TmGeVector3d& toXAxis,
                                      const TmGeVector3d& toYAxis, const TmGeVector3d& toZAxis);

    // The inverse; false (result set to the identity) for a singular matrix.
    bool inverse(TmGeMatrix3d& result) const;
    // The inverse, or the identity for a singular matrix.
    TmGeMatrix3d inverse() const;
    bool isSingular() const;

    double entry[4][4];
};

inline TmGePoint3d& TmGePoint3d::transformBy(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    const double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
    const double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
    const double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

inline TmGeVector3d& TmGeVector3d::transformBy(const TmGeMatrix3d& m) {
    const auto& e = m.entry;
    return *this = TmGeVector3d(e[0][0] * x + e[0][1] * y + e[0][2] * z,
                                e[1][0] * x + e[1][1] * y + e[1][2] * z,
                                e[2][0] * x + e[2][1] * y + e[2][2] * z);
}
